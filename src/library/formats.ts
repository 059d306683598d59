// The two outside file formats of the library: the SnippetsLab JSON export
// (with folders) and a VS Code snippets file (without). Building a document
// and reading one are pure; saving and choosing files live in transfer.ts.
import { flavorFromName } from '../model/flavors';
import { uuidV4, type LibraryFolder, type SavedPattern } from './types';

export type ExportKind = 'snippetlab' | 'vscode';
export type ImportFormat = 'snippetlab' | 'vscode' | 'unrecognised';

export interface ImportedFolder {
  uuid: string;
  title: string;
  parentUuid?: string;
}

/** A pattern as a file holds it: a saved pattern before it has an id, in the folder of that UUID in the file. */
export type ImportedPattern = Omit<SavedPattern, 'id' | 'folderId'> & { folderUuid?: string };

export interface ParsedImport {
  format: ImportFormat;
  folders: ImportedFolder[];
  patterns: ImportedPattern[];
}

// The test panel takes sample texts of up to 10,000,000 bytes, and "Save
// Current" keeps them whole in the library; an export writes each into its
// note unchanged (JSON may double its length with escapes).
const LARGEST_SAMPLE_CHARS = 10_000_000;

/**
 * Files are outside input: bounds on what one import may bring in. They lie
 * well above anything the program's own export writes, so every export
 * imports again; only absurd files are refused.
 */
export const IMPORT_LIMITS = {
  fileChars: 20 * LARGEST_SAMPLE_CHARS,
  entries: 20_000,
  folders: 5_000,
  folderDepth: 64,
  textChars: 2 * LARGEST_SAMPLE_CHARS,
  tags: 100,
  tagChars: 200,
} as const;

export class LibraryImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'LibraryImportError';
  }
}

// ---------------------------------------------------------------- export

function isoTime(ms: number): string {
  const d = new Date(ms);
  return Number.isNaN(d.getTime()) ? new Date(0).toISOString() : d.toISOString();
}

function snippetNote(p: SavedPattern): string {
  const lines: string[] = [];
  if (p.flags.length > 0) lines.push(`Flags: ${p.flags.join('')}`);
  if (p.flavor && p.flavor !== 'javascript') lines.push(`Flavor: ${p.flavor}`);
  if (p.testText !== '') lines.push(`TestText: ${p.testText}`);
  return lines.join('\n');
}

export function buildSnippetsLab(
  patterns: readonly SavedPattern[], folders: readonly LibraryFolder[], now: number = Date.now(),
): unknown {
  const uuidOf = new Map<string, string>();
  const seen = new Set<string>();
  const folderObject = (f: LibraryFolder): unknown => {
    seen.add(f.id);
    const uuid = uuidV4();
    uuidOf.set(f.id, uuid);
    const children = folders.filter((c) => c.parentId === f.id && !seen.has(c.id)).map(folderObject);
    return { uuid, title: f.name, children };
  };
  const top = folders.filter((f) => f.parentId === null).map(folderObject);
  const modified = isoTime(now);
  const snippets = patterns.map((p) => ({
    title: p.name,
    uuid: uuidV4(),
    folder: p.folderId !== null ? uuidOf.get(p.folderId) ?? null : null,
    dateCreated: isoTime(p.createdAt),
    dateModified: modified,
    fragments: [{ content: p.pattern, language: 'RegExpLexer' }],
    note: snippetNote(p),
    tags: ['regex', ...p.tags],
  }));
  return { contents: { folders: top, snippets } };
}

export function slugOf(name: string): string {
  const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-/, '').replace(/-$/, '');
  return slug === '' ? 'regex' : slug;
}

/**
 * One member per entry. Names that give the same slug would overwrite each
 * other, so later ones get "-2", "-3", … appended to their key.
 */
export function buildVscode(patterns: readonly SavedPattern[]): unknown {
  const doc: Record<string, unknown> = {};
  for (const p of patterns) {
    const base = slugOf(p.name);
    let key = base;
    for (let n = 2; Object.prototype.hasOwnProperty.call(doc, key); n += 1) key = `${base}-${n}`;
    let description = p.flags.length > 0 ? `Flags: ${p.flags.join('')}` : 'Regex pattern';
    if (p.flavor && p.flavor !== 'javascript') description += `\nFlavor: ${p.flavor}`;
    doc[key] = { prefix: [key], body: p.pattern, description };
  }
  return doc;
}

export function exportDocumentText(
  kind: ExportKind, patterns: readonly SavedPattern[], folders: readonly LibraryFolder[],
): string {
  const doc = kind === 'snippetlab' ? buildSnippetsLab(patterns, folders) : buildVscode(patterns);
  return JSON.stringify(doc, null, 2);
}

// ---------------------------------------------------------------- import

const FLAG_LETTERS = new Set(['g', 'i', 'm', 's', 'u', 'x']);

/** The rest of the line after the first "Flags:" (white space and line breaks skipped), as kept letters. */
export function readFlagLine(text: string): string[] {
  const at = text.indexOf('Flags:');
  if (at < 0) return [];
  const rest = text.slice(at + 'Flags:'.length).replace(/^\s+/, '');
  const line = rest.split('\n')[0];
  return [...line].filter((c) => FLAG_LETTERS.has(c));
}

// A flavour name in a file is read as the interface knows it (see
// flavorFromName): "Python" is python, and an entry with a flavour name no
// flavour has comes in as javascript rather than as one nothing can edit.
function readFlavorLine(note: string): string {
  const at = note.indexOf('Flavor:');
  if (at < 0) return 'javascript';
  const rest = note.slice(at + 'Flavor:'.length).replace(/^\s+/, '');
  return flavorFromName(rest.split('\n')[0]);
}

function readFlavorWord(description: string): string {
  const at = description.indexOf('Flavor:');
  if (at < 0) return 'javascript';
  const m = /^\s*(\S+)/.exec(description.slice(at + 'Flavor:'.length));
  return flavorFromName(m?.[1]);
}

function readTestText(note: string): string {
  const at = note.indexOf('TestText:');
  if (at < 0) return '';
  const rest = note.slice(at + 'TestText:'.length).replace(/^\s+/, '');
  const end = rest.search(/\n(?=Flags:|Flavor:)/);
  return (end < 0 ? rest : rest.slice(0, end)).trim();
}

function readDate(value: unknown, now: number): number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value !== '') {
    const t = Date.parse(value);
    // A date that does not read takes the time of the import.
    return Number.isNaN(t) ? now : t;
  }
  return now;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function bounded(text: string, what: string): string {
  if (text.length > IMPORT_LIMITS.textChars) {
    throw new LibraryImportError(`${what} is longer than ${IMPORT_LIMITS.textChars} characters`);
  }
  return text;
}

function readTags(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const tags = value
    .filter((t): t is string => typeof t === 'string' && t !== 'regex')
    .map((t) => t.slice(0, IMPORT_LIMITS.tagChars));
  return tags.slice(0, IMPORT_LIMITS.tags);
}

function readSnippetsLab(contents: Record<string, unknown>, now: number): ParsedImport {
  const folders: ImportedFolder[] = [];
  const walk = (list: unknown, parentUuid: string | undefined, depth: number): void => {
    if (!Array.isArray(list) || depth > IMPORT_LIMITS.folderDepth) return;
    for (const f of list) {
      if (!isObject(f)) continue;
      const uuid = typeof f.uuid === 'string' ? f.uuid : '';
      const title = typeof f.title === 'string' ? f.title : '';
      if (uuid === '' || title === '') continue;
      if (folders.length >= IMPORT_LIMITS.folders) throw new LibraryImportError(`More than ${IMPORT_LIMITS.folders} folders`);
      folders.push(parentUuid === undefined ? { uuid, title: bounded(title, 'A folder title') } : { uuid, title: bounded(title, 'A folder title'), parentUuid });
      walk(f.children, uuid, depth + 1);
    }
  };
  walk(contents.folders, undefined, 0);
  const snippets = contents.snippets as unknown[];
  if (snippets.length > IMPORT_LIMITS.entries) throw new LibraryImportError(`More than ${IMPORT_LIMITS.entries} patterns`);
  const patterns = snippets.map((raw): ImportedPattern => {
    const s = isObject(raw) ? raw : {};
    const fragments = Array.isArray(s.fragments) ? s.fragments : [];
    const first = isObject(fragments[0]) ? fragments[0] : {};
    const note = typeof s.note === 'string' ? bounded(s.note, 'A note') : '';
    const out: ImportedPattern = {
      name: typeof s.title === 'string' ? bounded(s.title, 'A title') : 'Imported',
      pattern: typeof first.content === 'string' ? bounded(first.content, 'A pattern') : '',
      flags: readFlagLine(note),
      flavor: readFlavorLine(note),
      testText: readTestText(note),
      createdAt: readDate(s.dateCreated, now),
      tags: readTags(s.tags),
    };
    if (typeof s.folder === 'string') out.folderUuid = s.folder;
    return out;
  });
  return { format: 'snippetlab', folders, patterns };
}

function readVscodeDoc(doc: Record<string, unknown>, now: number): ParsedImport {
  const members = Object.entries(doc);
  if (members.length > IMPORT_LIMITS.entries) throw new LibraryImportError(`More than ${IMPORT_LIMITS.entries} patterns`);
  const patterns = members.map(([key, raw]): ImportedPattern => {
    // Every member makes an entry, whatever its value; only null fails the
    // import, as a file that cannot be what it claims to be.
    if (raw === null) throw new LibraryImportError(`Snippet "${key.slice(0, 80)}" is null`);
    const value = isObject(raw) ? raw : {};
    let pattern = '';
    if (typeof value.body === 'string') pattern = value.body;
    else if (Array.isArray(value.body)) pattern = value.body.map((l) => (typeof l === 'string' ? l : String(l))).join('\n');
    const description = typeof value.description === 'string' ? bounded(value.description, 'A description') : '';
    return {
      name: bounded(key, 'A snippet name'),
      pattern: bounded(pattern, 'A pattern'),
      flags: readFlagLine(description),
      flavor: readFlavorWord(description),
      testText: '',
      createdAt: now,
      tags: [],
    };
  });
  return { format: 'vscode', folders: [], patterns };
}

/** Recognises and reads a library file; fails on text that is not JSON or breaks a limit. */
export function parseLibraryImport(text: string, now: number = Date.now()): ParsedImport {
  if (text.length > IMPORT_LIMITS.fileChars) {
    throw new LibraryImportError(`The file is larger than ${IMPORT_LIMITS.fileChars} characters`);
  }
  let doc: unknown;
  try {
    doc = JSON.parse(text);
  } catch (err) {
    throw new LibraryImportError(err instanceof Error ? err.message : 'Invalid JSON');
  }
  if (isObject(doc) && isObject(doc.contents) && Array.isArray(doc.contents.snippets)) {
    return readSnippetsLab(doc.contents, now);
  }
  if (isObject(doc) && Object.values(doc).some((v) => isObject(v) && typeof v.body === 'string')) {
    return readVscodeDoc(doc, now);
  }
  return { format: 'unrecognised', folders: [], patterns: [] };
}
