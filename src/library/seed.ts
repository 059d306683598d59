// Seeding: puts the built-in patterns into a library that has never had them,
// and brings a library seeded by an older build up to the current defaults
// version. Runs once, when the store's library part is created.
import { readRaw, writePersistedNow, writeRaw } from '../state/storage';
import { buildBuiltinLibrary, LIBRARY_DEFAULTS_VERSION } from './builtins';
import { isBuiltinId, type LibraryFolder, type SavedPattern } from './types';

export const SEEDED_KEY = 'tb-library-seeded';
export const DEFAULTS_VERSION_KEY = 'tb-library-defaults-version';

function readList<T>(key: string): T[] {
  const raw = readRaw(key);
  if (raw === null || raw === '') return [];
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? (value.filter((v) => typeof v === 'object' && v !== null) as T[]) : [];
  } catch {
    return [];
  }
}

/** The leading digits of the stored version; absent or empty is 0, no digits is NaN. */
function storedVersion(): number {
  const raw = readRaw(DEFAULTS_VERSION_KEY);
  if (raw === null || raw === '') return 0;
  const m = /^\d+/.exec(raw);
  return m ? Number(m[0]) : Number.NaN;
}

function writeLists(folders: LibraryFolder[], patterns: SavedPattern[]): void {
  writePersistedNow('tb-library', patterns);
  writePersistedNow('tb-library-folders', folders);
  writeRaw(DEFAULTS_VERSION_KEY, String(LIBRARY_DEFAULTS_VERSION));
}

/**
 * Built-in identifiers are fixed by the table, so a record added back can
 * meet a stored record that kept the same identifier (a renamed built-in
 * folder, a pattern of a deleted built-in folder). Such added records get a
 * suffix so identifiers stay unique; references among the added ones follow.
 */
function keepIdsApart(stored: { id: string }[], folders: LibraryFolder[], patterns: SavedPattern[]): void {
  const taken = new Set(stored.map((r) => r.id));
  const renamed = new Map<string, string>();
  const fresh = (id: string): string => {
    let n = 2;
    while (taken.has(`${id}_${n}`)) n += 1;
    const next = `${id}_${n}`;
    taken.add(next);
    return next;
  };
  for (const f of folders) {
    if (taken.has(f.id)) renamed.set(f.id, fresh(f.id));
    else taken.add(f.id);
  }
  for (const f of folders) {
    f.id = renamed.get(f.id) ?? f.id;
    if (f.parentId !== null) f.parentId = renamed.get(f.parentId) ?? f.parentId;
  }
  for (const p of patterns) {
    if (taken.has(p.id)) p.id = fresh(p.id);
    else taken.add(p.id);
    if (p.folderId !== null) p.folderId = renamed.get(p.folderId) ?? p.folderId;
  }
}

export type SeedOutcome = 'done' | 'pending';

let pendingSeed: (() => void) | null = null;

/**
 * Seeds or upgrades the stored library. With `defer` (the desktop program,
 * where settings.json may still hold a library that page storage lost), a
 * library that was never seeded is not written yet: the caller shows the
 * built-ins from memory and `finishLibrarySeed` writes them once the restore
 * from settings.json has had its chance.
 */
export function seedLibrary(now: number, options: { defer?: boolean } = {}): SeedOutcome {
  try {
    const version = storedVersion();
    const seeded = readRaw(SEEDED_KEY);
    if (seeded === null || seeded === '') {
      const stored = readRaw('tb-library');
      if (stored !== null && stored !== '') {
        // The marker lives in page storage only; a library restored from
        // settings.json (or written by an action) was seeded before. Keep it.
        writeRaw(SEEDED_KEY, '1');
        writeRaw(DEFAULTS_VERSION_KEY, String(LIBRARY_DEFAULTS_VERSION));
        return 'done';
      }
      if (options.defer) {
        pendingSeed = () => seedLibrary(now);
        return 'pending';
      }
      const { folders, patterns } = buildBuiltinLibrary(now);
      writeLists(folders, patterns);
      writeRaw(SEEDED_KEY, '1');
      return 'done';
    }
    if (version >= LIBRARY_DEFAULTS_VERSION) return 'done';
    const builtins = buildBuiltinLibrary(now);
    const storedFolders = readList<LibraryFolder>('tb-library-folders');
    const storedPatterns = readList<SavedPattern>('tb-library');

    if (version < 7) {
      const keptFolders = storedFolders.filter((f) => !isBuiltinId(String(f.id)));
      const folders = [...keptFolders, ...builtins.folders];
      const ids = new Set(folders.map((f) => f.id));
      for (const f of keptFolders) if (f.parentId != null && !ids.has(f.parentId)) f.parentId = null;
      const keptPatterns = storedPatterns.filter((p) => !isBuiltinId(String(p.id)));
      for (const p of keptPatterns) if (p.folderId != null && !ids.has(p.folderId)) p.folderId = null;
      writeLists(folders, [...keptPatterns, ...builtins.patterns]);
      return 'done';
    }

    // Versions 7 and 8, or a version text without digits: add what is missing.
    const topNames = new Set(storedFolders.filter((f) => f.parentId == null).map((f) => f.name));
    const addedFolders: LibraryFolder[] = [];
    for (const top of builtins.folders.filter((f) => f.parentId === null)) {
      if (topNames.has(top.name)) continue;
      addedFolders.push(...builtins.folders.filter((f) => f.id === top.id || f.parentId === top.id));
    }
    const addedIds = new Set(addedFolders.map((f) => f.id));
    const addedPatterns = builtins.patterns.filter((p) => p.folderId !== null && addedIds.has(p.folderId));
    keepIdsApart([...storedFolders, ...storedPatterns], addedFolders, addedPatterns);
    writeLists([...storedFolders, ...addedFolders], [...storedPatterns, ...addedPatterns]);
  } catch {
    // Storage that cannot be read or written leaves the library as it is.
  }
  return 'done';
}

/** Writes a deferred first seed; called after the start-up restore found nothing to reload for. */
export function finishLibrarySeed(): void {
  const run = pendingSeed;
  pendingSeed = null;
  run?.();
}
