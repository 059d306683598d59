// The pattern library's part of the store: the two lists, the panel's
// filters, and every action that changes them. Lists are replaced, never
// changed in place, and each action persists what it changed after an idle
// moment. Seeding runs first, when the slice is created.
import { buildBuiltinLibrary } from '../../library/builtins';
import { folderSubtree } from '../../library/folders';
import { seedLibrary } from '../../library/seed';
import {
  newLibraryId, type ImportedEntry, type LibraryFolder, type NewPattern, type SavedPattern,
} from '../../library/types';
import { isDesktop } from '../../platform/native';
import { readPersisted, writePersistedIdle } from '../storage';
import type { SliceCreator } from '../types';

export interface LibrarySlice {
  savedPatterns: SavedPattern[];
  folders: LibraryFolder[];
  selectedFolderId: string | null;
  selectedTag: string | null;
  selectedFlavors: Set<string>;
  librarySearch: string;
  /** False while page storage cannot take the library: changes would not survive a restart. */
  libraryKept: boolean;
  savePattern(entry: NewPattern): void;
  deletePattern(id: string): void;
  renamePattern(id: string, name: string): void;
  moveToFolder(id: string, folderId: string | null): void;
  setPatternTags(id: string, tags: string[]): void;
  addPatternTag(id: string, tag: string): void;
  removePatternTag(id: string, tag: string): void;
  createFolder(name: string, parentId?: string | null): void;
  renameFolder(id: string, name: string): void;
  deleteFolder(id: string): void;
  reorderFolders(folders: LibraryFolder[]): void;
  moveFolderToParent(id: string, parentId: string | null): void;
  setSelectedFolder(id: string | null): void;
  setSelectedTag(tag: string | null): void;
  toggleFlavor(flavor: string): void;
  clearFlavors(): void;
  setLibrarySearch(text: string): void;
  importPatterns(entries: ImportedEntry[]): void;
  exportPatterns(): SavedPattern[];
  /** Writes the lists again when page storage did not take them (room was made since). */
  rewriteLibrary(): void;
  saveCurrentPattern(): void;
}

const str = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : fallback);
const strList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

/**
 * A stored entry in its loaded form; records that are not objects are dropped.
 * Texts are taken whole, however long: the next action writes the list back,
 * so anything cut here would be lost for good.
 */
function loadPattern(raw: unknown): SavedPattern | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== 'string') return null;
  return {
    id: r.id,
    name: str(r.name),
    pattern: str(r.pattern),
    flags: strList(r.flags),
    flavor: str(r.flavor, 'javascript'),
    testText: str(r.testText),
    createdAt: typeof r.createdAt === 'number' && Number.isFinite(r.createdAt) ? r.createdAt : 0,
    folderId: typeof r.folderId === 'string' ? r.folderId : null,
    tags: strList(r.tags),
  };
}

function loadFolder(raw: unknown): LibraryFolder | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.id !== 'string') return null;
  return { id: r.id, name: str(r.name), parentId: typeof r.parentId === 'string' ? r.parentId : null };
}

function readLists(): { savedPatterns: SavedPattern[]; folders: LibraryFolder[] } {
  const patterns = readPersisted<unknown>('tb-library', []);
  const folders = readPersisted<unknown>('tb-library-folders', []);
  return {
    savedPatterns: Array.isArray(patterns) ? patterns.map(loadPattern).filter((p): p is SavedPattern => p !== null) : [],
    folders: Array.isArray(folders) ? folders.map(loadFolder).filter((f): f is LibraryFolder => f !== null) : [],
  };
}

export const createLibrarySlice: SliceCreator<LibrarySlice> = (set, get) => {
  const now = Date.now();
  const seeded = seedLibrary(now, { defer: isDesktop() });
  const lists = seeded === 'pending' ? buildBuiltinLibrary(now) : null;
  const initial = lists ? { savedPatterns: lists.patterns, folders: lists.folders } : readLists();
  const storedFlavors = readPersisted<unknown>('tb-selected-flavors', []);
  const storedFolder = readPersisted<unknown>('tb-selected-folder', null);
  const storedTag = readPersisted<unknown>('tb-selected-tag', null);

  // Whether page storage took the last write of each list. A list it could
  // not take keeps its older stored value, which a restart would bring back.
  const kept = { patterns: true, folders: true };
  const stored = (list: keyof typeof kept) => (ok: boolean): void => {
    kept[list] = ok;
    set({ libraryKept: kept.patterns && kept.folders });
  };
  const setPatterns = (savedPatterns: SavedPattern[]): void => {
    set({ savedPatterns });
    writePersistedIdle('tb-library', savedPatterns, stored('patterns'));
  };
  const setFolders = (folders: LibraryFolder[]): void => {
    set({ folders });
    writePersistedIdle('tb-library-folders', folders, stored('folders'));
  };
  const updatePattern = (id: string, change: (p: SavedPattern) => SavedPattern): void => {
    setPatterns(get().savedPatterns.map((p) => (p.id === id ? change(p) : p)));
  };

  return {
    savedPatterns: initial.savedPatterns,
    folders: initial.folders,
    selectedFolderId: typeof storedFolder === 'string' ? storedFolder : null,
    selectedTag: typeof storedTag === 'string' ? storedTag : null,
    selectedFlavors: new Set(strList(storedFlavors)),
    librarySearch: readPersisted('tb-library-search', '', (v) => typeof v === 'string'),
    libraryKept: true,

    savePattern(entry) {
      const pattern: SavedPattern = {
        id: newLibraryId('p'),
        name: entry.name,
        pattern: entry.pattern,
        flags: [...entry.flags],
        flavor: entry.flavor,
        testText: entry.testText,
        createdAt: Date.now(),
        folderId: entry.folderId ?? get().selectedFolderId,
        tags: entry.tags ? [...entry.tags] : [],
      };
      setPatterns([pattern, ...get().savedPatterns]);
    },
    deletePattern(id) {
      setPatterns(get().savedPatterns.filter((p) => p.id !== id));
    },
    renamePattern: (id, name) => updatePattern(id, (p) => ({ ...p, name })),
    moveToFolder: (id, folderId) => updatePattern(id, (p) => ({ ...p, folderId })),
    setPatternTags: (id, tags) => updatePattern(id, (p) => ({ ...p, tags: [...tags] })),
    addPatternTag: (id, tag) => updatePattern(id, (p) => (p.tags.includes(tag) ? p : { ...p, tags: [...p.tags, tag] })),
    removePatternTag: (id, tag) => updatePattern(id, (p) => ({ ...p, tags: p.tags.filter((t) => t !== tag) })),

    createFolder(name, parentId = null) {
      setFolders([...get().folders, { id: newLibraryId('f'), name, parentId: parentId ?? null }]);
    },
    renameFolder(id, name) {
      setFolders(get().folders.map((f) => (f.id === id ? { ...f, name } : f)));
    },
    deleteFolder(id) {
      const { folders, savedPatterns, selectedFolderId } = get();
      const gone = new Set(folderSubtree(folders, id));
      setFolders(folders.filter((f) => !gone.has(f.id)));
      setPatterns(savedPatterns.map((p) => (p.folderId !== null && gone.has(p.folderId) ? { ...p, folderId: null } : p)));
      if (selectedFolderId !== null && gone.has(selectedFolderId)) get().setSelectedFolder(null);
    },
    reorderFolders(folders) {
      setFolders([...folders]);
    },
    moveFolderToParent(id, parentId) {
      const { folders } = get();
      if (parentId !== null && folderSubtree(folders, id).includes(parentId)) return;
      setFolders(folders.map((f) => (f.id === id ? { ...f, parentId } : f)));
    },

    setSelectedFolder(id) {
      set({ selectedFolderId: id });
      writePersistedIdle('tb-selected-folder', id);
    },
    setSelectedTag(tag) {
      set({ selectedTag: tag });
      writePersistedIdle('tb-selected-tag', tag);
    },
    toggleFlavor(flavor) {
      const next = new Set(get().selectedFlavors);
      if (next.has(flavor)) next.delete(flavor);
      else next.add(flavor);
      set({ selectedFlavors: next });
      writePersistedIdle('tb-selected-flavors', [...next]);
    },
    clearFlavors() {
      set({ selectedFlavors: new Set() });
      writePersistedIdle('tb-selected-flavors', []);
    },
    setLibrarySearch(text) {
      set({ librarySearch: text });
      writePersistedIdle('tb-library-search', text);
    },

    importPatterns(entries) {
      const fresh = entries.map((e): SavedPattern => ({
        id: newLibraryId('p'),
        name: e.name,
        pattern: e.pattern,
        flags: [...e.flags],
        flavor: e.flavor,
        testText: e.testText,
        createdAt: e.createdAt,
        folderId: e.folderId ?? null,
        tags: e.tags ? [...e.tags] : [],
      }));
      setPatterns([...fresh, ...get().savedPatterns]);
    },
    exportPatterns: () => get().savedPatterns,
    rewriteLibrary() {
      if (get().libraryKept) return;
      if (!kept.patterns) setPatterns(get().savedPatterns);
      if (!kept.folders) setFolders(get().folders);
    },

    saveCurrentPattern() {
      const s = get();
      s.savePattern({
        name: 'Untitled Pattern',
        pattern: s.regexString,
        flags: [...s.regex.flags],
        flavor: s.regex.flavor,
        testText: s.testText,
      });
    },
  };
};
