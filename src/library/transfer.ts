// Export to and import from files: the save dialog and the guarded file
// writer for exports, the web view's file chooser and a UTF-8 read for
// imports. Every outcome is reported as an operating-system notice.
import { lookupMessage as t } from '../i18n/catalog';
import { notifyUser } from '../platform/notifyUser';
import { saveFileWithDialog } from '../platform/saveFile';
import { exportDocumentText, IMPORT_LIMITS, parseLibraryImport, type ExportKind } from './formats';
import type { ImportedEntry, LibraryFolder, SavedPattern } from './types';

/** The store actions an import and an export use. */
export interface LibraryAccess {
  savedPatterns: SavedPattern[];
  folders: LibraryFolder[];
  createFolder(name: string, parentId?: string | null): void;
  importPatterns(entries: ImportedEntry[]): void;
}

const EXPORT_TARGETS: Record<ExportKind, { defaultPath: string; extension: string; bodyKey: string }> = {
  snippetlab: { defaultPath: 'regex-snippets.json', extension: 'json', bodyKey: 'ui.notify.exportSnippetlabBody' },
  vscode: { defaultPath: 'regex-snippets.code-snippets', extension: 'code-snippets', bodyKey: 'ui.notify.exportVscodeBody' },
};

function messageOf(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  return '';
}

/** Writes the library in the given format where the user chooses; a cancel writes nothing. */
export async function exportLibrary(kind: ExportKind, library: () => LibraryAccess): Promise<void> {
  const { savedPatterns, folders } = library();
  const text = exportDocumentText(kind, savedPatterns, folders);
  const target = EXPORT_TARGETS[kind];
  try {
    const written = await saveFileWithDialog(target.defaultPath, text, [{ name: 'JSON', extensions: [target.extension] }]);
    if (!written) return;
  } catch (err) {
    await notifyUser(t('ui.notify.exportFailed'), messageOf(err).slice(0, 300));
    return;
  }
  await notifyUser(t('ui.notify.exportComplete'), t(target.bodyKey));
}

/**
 * Adds the folders and entries of a library file's text. Folders are made
 * first so that entries can be filed into the folders made for them.
 */
export async function applyLibraryImport(text: string, library: () => LibraryAccess): Promise<number> {
  let parsed;
  try {
    parsed = parseLibraryImport(text);
  } catch (err) {
    await notifyUser(t('ui.notify.importFailed'), messageOf(err) || t('ui.notify.importInvalidJson'));
    return 0;
  }
  const made = new Map<string, string>();
  for (const f of parsed.folders) {
    const parent = f.parentUuid !== undefined ? made.get(f.parentUuid) ?? null : null;
    const before = new Set(library().folders.map((x) => x.id));
    library().createFolder(f.title, parent);
    const created = library().folders.find((x) => !before.has(x.id));
    if (created) made.set(f.uuid, created.id);
  }
  const entries: ImportedEntry[] = parsed.patterns.map((p) => ({
    name: p.name,
    pattern: p.pattern,
    flags: p.flags,
    flavor: p.flavor,
    testText: p.testText,
    createdAt: p.createdAt,
    tags: p.tags,
    folderId: p.folderUuid !== undefined ? made.get(p.folderUuid) ?? null : null,
  }));
  if (entries.length === 0) {
    await notifyUser(t('ui.notify.import'), t('ui.notify.importEmpty'));
    return 0;
  }
  library().importPatterns(entries);
  await notifyUser(t('ui.notify.importComplete'), t('ui.notify.importCompleteBody', { count: entries.length }));
  return entries.length;
}

export const IMPORT_ACCEPT = '.json,.code-snippets';

let readingToken = 0;

/**
 * Reads a chosen file as UTF-8 and imports it. Choosing another file before
 * this one has been read abandons this reading; its result is ignored.
 */
export async function importLibraryFile(file: Blob, library: () => LibraryAccess): Promise<number> {
  const token = ++readingToken;
  let text: string;
  try {
    // Four bytes per character at most: a larger file cannot be a library file we take.
    if (file.size > IMPORT_LIMITS.fileChars * 4) throw new Error(`The file is larger than ${IMPORT_LIMITS.fileChars} characters`);
    text = await readAsText(file);
  } catch (err) {
    if (token === readingToken) await notifyUser(t('ui.notify.importFailed'), messageOf(err) || t('ui.notify.importInvalidJson'));
    return 0;
  }
  if (token !== readingToken) return 0;
  return applyLibraryImport(text, library);
}

/** Abandons a reading in flight (the section that started it went away). */
export function abandonLibraryReading(): void {
  readingToken += 1;
}

function readAsText(file: Blob): Promise<string> {
  if (typeof file.text === 'function') return file.text();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ''));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'));
    reader.readAsText(file, 'utf-8');
  });
}

/**
 * Opens the web view's file chooser for one library file and imports it.
 * Used by the menu item, which has no section of its own to hold an input.
 */
export function chooseAndImportLibraryFile(library: () => LibraryAccess): void {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = IMPORT_ACCEPT;
  input.style.display = 'none';
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.remove();
    if (file) void importLibraryFile(file, library);
  });
  document.body.appendChild(input);
  input.click();
}
