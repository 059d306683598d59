import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { flushPersisted, resetSettingsMirror } from '../state/storage';
import { createInterfaceStore } from '../state/store';
import { buildBuiltinLibrary } from './builtins';
import { finishLibrarySeed, seedLibrary } from './seed';
import type { LibraryFolder, SavedPattern } from './types';

const stored = <T,>(key: string): T => JSON.parse(localStorage.getItem(key) ?? 'null') as T;
// Idle writes wait for input to settle; the tests write what is waiting at once.
const flushIdle = () => flushPersisted();

beforeEach(() => {
  localStorage.clear();
  resetSettingsMirror();
});
afterEach(() => uninstallFakeNative());

describe('the built-in set', () => {
  it('has 14 folders and 82 patterns numbered from one counter, the same every build', () => {
    const { folders, patterns } = buildBuiltinLibrary(1_000_000);
    expect(folders).toHaveLength(14);
    expect(patterns).toHaveLength(82);
    expect(folders.map((f) => f.id)).toEqual([1, 20, 21, 26, 31, 36, 41, 46, 51, 56, 61, 70, 79, 88].map((n) => `default_f_${n}`));
    expect(patterns[0]).toMatchObject({ id: 'default_p_2', name: 'Email (strict RFC 5322)', folderId: 'default_f_1', createdAt: 1_000_000 - 2000 });
    expect(patterns[81]).toMatchObject({ id: 'default_p_96', flavor: 'shell', folderId: 'default_f_88' });
    expect(buildBuiltinLibrary(1_000_000)).toEqual({ folders, patterns });
    expect(new Set(patterns.map((p) => p.id)).size).toBe(82);
  });

  it('keeps the rows whose settings the table fixes', () => {
    const byName = new Map(buildBuiltinLibrary(0).patterns.map((p) => [p.name, p]));
    expect(byName.get('Integer or decimal')).toMatchObject({ flags: ['m'], pattern: '^-?\\d+(\\.\\d+)?$', tags: ['number'] });
    expect(byName.get('Sticky y flag: tokenize a tiny expression')).toMatchObject({ flags: ['y'], pattern: '\\d+|[+\\-*/]|\\s+', testText: '12 + 34 * 5' });
    expect(byName.get('\\Q…\\E literal block: parse a stack trace line')?.pattern).toBe('\\Q\tat \\E([\\w$.]+)\\(([\\w.]+):(\\d+)\\)');
    expect(byName.get('Apache / nginx common-log line split')?.flags).toEqual(['E', 'm']);
    expect(byName.get('URL (HTTP/HTTPS)')?.flags).toEqual(['g', 'i']);
    for (const p of byName.values()) {
      if (p.folderId !== 'default_f_1') expect(p.tags[0]).toBe('examples');
      else expect(p.flavor).toBe('javascript');
      expect(p.pattern).not.toContain('${');
    }
  });
});

describe('seeding', () => {
  it('fills an empty library once, and a second start changes nothing', () => {
    const store = createInterfaceStore();
    const s = store.getState();
    expect(s.folders).toHaveLength(14);
    expect(s.folders.filter((f) => f.parentId === null)).toHaveLength(2);
    expect(s.savedPatterns[0].name).toBe('Email (strict RFC 5322)');
    expect(localStorage.getItem('tb-library-seeded')).toBe('1');
    expect(localStorage.getItem('tb-library-defaults-version')).toBe('9');
    s.deletePattern('default_p_2');
    localStorage.setItem('tb-library', JSON.stringify(store.getState().savedPatterns));
    expect(createInterfaceStore().getState().savedPatterns).toHaveLength(81);
  });

  it('below version 7 replaces built-ins but keeps user records and their places', () => {
    const built = buildBuiltinLibrary(0);
    const user: LibraryFolder = { id: 'f_user', name: 'Mine', parentId: 'default_f_20' };
    const mine: SavedPattern = { id: 'p_1', name: 'x', pattern: 'x', flags: [], flavor: 'javascript', testText: '', createdAt: 1, folderId: 'default_f_99', tags: [] };
    const renamed = { ...built.patterns[0], name: 'Changed' };
    localStorage.setItem('tb-library-seeded', '1');
    localStorage.setItem('tb-library-defaults-version', '5');
    localStorage.setItem('tb-library-folders', JSON.stringify([...built.folders, user]));
    localStorage.setItem('tb-library', JSON.stringify([renamed, mine]));
    const s = createInterfaceStore().getState();
    expect(s.folders[0]).toEqual(user);
    expect(s.savedPatterns[0]).toEqual({ ...mine, folderId: null });
    expect(s.savedPatterns.find((p) => p.id === 'default_p_2')?.name).toBe('Email (strict RFC 5322)');
    expect(s.savedPatterns).toHaveLength(83);
    expect(localStorage.getItem('tb-library-defaults-version')).toBe('9');
  });

  it.each([
    ['8', true],
    ['abc', true],
  ])('at version %s adds a missing top-level folder with its rows and leaves the rest', (version) => {
    const built = buildBuiltinLibrary(0);
    const examples = built.folders.filter((f) => f.id !== 'default_f_1');
    const examplePatterns = built.patterns.filter((p) => p.folderId !== 'default_f_1');
    const keptWithOldId: SavedPattern = { ...built.patterns[0], name: 'User kept this one', folderId: null };
    localStorage.setItem('tb-library-seeded', 'yes');
    localStorage.setItem('tb-library-defaults-version', version);
    localStorage.setItem('tb-library-folders', JSON.stringify(examples));
    localStorage.setItem('tb-library', JSON.stringify([keptWithOldId, ...examplePatterns]));
    const s = createInterfaceStore().getState();
    expect(s.folders.slice(0, 13)).toEqual(examples);
    expect(s.folders[13]).toMatchObject({ name: 'Common Utilities', parentId: null });
    expect(s.savedPatterns).toHaveLength(1 + examplePatterns.length + 18);
    expect(s.savedPatterns[0]).toEqual(keptWithOldId);
    expect(new Set(s.savedPatterns.map((p) => p.id)).size).toBe(s.savedPatterns.length);
  });

  it('at version 8 with both top-level folders only raises the version', () => {
    const built = buildBuiltinLibrary(0);
    localStorage.setItem('tb-library-seeded', '1');
    localStorage.setItem('tb-library-defaults-version', '8');
    localStorage.setItem('tb-library-folders', JSON.stringify(built.folders));
    localStorage.setItem('tb-library', JSON.stringify(built.patterns.slice(0, 3)));
    const s = createInterfaceStore().getState();
    expect(s.savedPatterns).toHaveLength(3);
    expect(localStorage.getItem('tb-library-defaults-version')).toBe('9');
  });

  it('reads entries without tags or folder, and a damaged list as empty without re-seeding', () => {
    localStorage.setItem('tb-library-seeded', '1');
    localStorage.setItem('tb-library-defaults-version', '9');
    localStorage.setItem('tb-library', JSON.stringify([{ id: 'p_a', name: 'a', pattern: 'a', flags: [], flavor: 'javascript', testText: '', createdAt: 1 }]));
    localStorage.setItem('tb-library-folders', '{not json');
    const s = createInterfaceStore().getState();
    expect(s.savedPatterns[0]).toMatchObject({ folderId: null, tags: [] });
    expect(s.folders).toEqual([]);
  });

  it('loads long sample texts and patterns whole, and an action writes them back whole', async () => {
    const long = { id: 'p_long', name: 'long', pattern: 'p'.repeat(1_200_000), flags: [], flavor: 'javascript', testText: 't'.repeat(1_200_000), createdAt: 1, folderId: null, tags: [] };
    localStorage.setItem('tb-library-seeded', '1');
    localStorage.setItem('tb-library-defaults-version', '9');
    localStorage.setItem('tb-library', JSON.stringify([long, { ...long, id: 'p_other' }]));
    const store = createInterfaceStore();
    const lengths = (p: SavedPattern) => [p.pattern.length, p.testText.length];
    expect(lengths(store.getState().savedPatterns[0])).toEqual([1_200_000, 1_200_000]);
    store.getState().addPatternTag('p_other', 'web');
    await flushIdle();
    expect(lengths(stored<SavedPattern[]>('tb-library')[0])).toEqual([1_200_000, 1_200_000]);
  });

  it('on the desktop waits for the settings restore before writing a first seed', () => {
    installFakeNative({ 'store|get': () => null, 'store|set': () => null, 'store|save': () => null });
    const s = createInterfaceStore().getState();
    expect(s.savedPatterns).toHaveLength(82);
    expect(localStorage.getItem('tb-library')).toBeNull();
    finishLibrarySeed();
    expect(stored<SavedPattern[]>('tb-library')).toHaveLength(82);
    expect(localStorage.getItem('tb-library-seeded')).toBe('1');
  });

  it('a library restored from settings.json without its marker is kept, never replaced', () => {
    const mine = [{ id: 'p_x', name: 'restored', pattern: 'r', flags: [], flavor: 'javascript', testText: '', createdAt: 1, folderId: null, tags: [] }];
    localStorage.setItem('tb-library', JSON.stringify(mine));
    expect(seedLibrary(0, { defer: true })).toBe('done');
    expect(stored<SavedPattern[]>('tb-library')).toEqual(mine);
    expect(localStorage.getItem('tb-library-seeded')).toBe('1');
  });
});

describe('library actions', () => {
  const fresh = () => {
    localStorage.setItem('tb-library-seeded', '1');
    localStorage.setItem('tb-library-defaults-version', '9');
    return createInterfaceStore();
  };
  const entry = { name: 'n', pattern: 'a+', flags: ['g'], flavor: 'javascript', testText: '' };

  it('savePattern files into the selected folder and puts the entry first', async () => {
    const store = fresh();
    store.getState().createFolder('X');
    const x = store.getState().folders[0].id;
    expect(x).toMatch(/^f_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    store.getState().savePattern({ ...entry, name: 'first' });
    store.getState().setSelectedFolder(x);
    store.getState().savePattern({ ...entry, name: 'second', folderId: null });
    const list = store.getState().savedPatterns;
    expect(list.map((p) => [p.name, p.folderId])).toEqual([['second', x], ['first', null]]);
    expect(list[0].id).toMatch(/^p_/);
    await flushIdle();
    expect(stored<SavedPattern[]>('tb-library').map((p) => p.name)).toEqual(['second', 'first']);
    expect(stored('tb-selected-folder')).toBe(x);
  });

  it('deleteFolder removes the whole subtree, unfiles its entries and clears a selection inside it', async () => {
    const store = fresh();
    const s = () => store.getState();
    s().createFolder('keep');
    s().createFolder('A');
    const a = s().folders[1].id;
    s().createFolder('B', a);
    const b = s().folders[2].id;
    s().createFolder('C', b);
    const c = s().folders[3].id;
    s().createFolder('keep2');
    s().savePattern({ ...entry, folderId: c });
    s().setSelectedFolder(b);
    s().deleteFolder(a);
    expect(s().folders.map((f) => f.name)).toEqual(['keep', 'keep2']);
    expect(s().savedPatterns[0].folderId).toBeNull();
    expect(s().selectedFolderId).toBeNull();
    await flushIdle();
    expect(stored('tb-selected-folder')).toBeNull();
  });

  it('moveFolderToParent refuses the folder itself or its descendants and keeps list order', () => {
    const store = fresh();
    const s = () => store.getState();
    s().createFolder('A');
    const a = s().folders[0].id;
    s().createFolder('B', a);
    const b = s().folders[1].id;
    const before = s().folders;
    s().moveFolderToParent(a, a);
    s().moveFolderToParent(a, b);
    expect(s().folders).toBe(before);
    s().moveFolderToParent(b, null);
    expect(s().folders.map((f) => [f.name, f.parentId])).toEqual([['A', null], ['B', null]]);
  });

  it('tags are kept exactly: duplicates refused, case kept apart, all equal ones removed', () => {
    const store = fresh();
    const s = () => store.getState();
    s().savePattern(entry);
    const id = s().savedPatterns[0].id;
    s().addPatternTag(id, 'Web');
    s().addPatternTag(id, 'Web');
    s().addPatternTag(id, 'web');
    expect(s().savedPatterns[0].tags).toEqual(['Web', 'web']);
    s().setPatternTags(id, ['x', 'y', 'x']);
    s().removePatternTag(id, 'x');
    expect(s().savedPatterns[0].tags).toEqual(['y']);
    s().renamePattern(id, '');
    expect(s().savedPatterns[0].name).toBe('');
  });

  it('importPatterns gives fresh ids and puts the entries first in their order', () => {
    const store = fresh();
    store.getState().savePattern(entry);
    store.getState().importPatterns([
      { id: 'default_p_2', name: 'one', pattern: '1', flags: [], flavor: 'python', testText: '', createdAt: 5 },
      { id: 'p_same', name: 'two', pattern: '2', flags: [], flavor: 'python', testText: '', createdAt: 6 },
    ]);
    const list = store.getState().savedPatterns;
    expect(list.map((p) => p.name)).toEqual(['one', 'two', 'n']);
    expect(list.slice(0, 2).every((p) => /^p_[0-9a-f-]{36}$/.test(p.id))).toBe(true);
    expect(list[0]).toMatchObject({ createdAt: 5, folderId: null, tags: [] });
  });

  it('filters and the flavour set persist and come back after a restart', async () => {
    const store = fresh();
    const s = () => store.getState();
    s().toggleFlavor('python');
    s().toggleFlavor('go');
    s().toggleFlavor('python');
    s().setLibrarySearch('mail');
    s().setSelectedTag('web');
    await flushIdle();
    const again = createInterfaceStore().getState();
    expect([...again.selectedFlavors]).toEqual(['go']);
    expect(again.librarySearch).toBe('mail');
    expect(again.selectedTag).toBe('web');
  });

  it('saveCurrentPattern saves what the pattern field shows', () => {
    const store = fresh();
    store.getState().importRegex('(a|b)+', ['g', 'i'], 'python');
    store.getState().setTestText('ab');
    store.getState().saveCurrentPattern();
    expect(store.getState().savedPatterns[0]).toMatchObject({
      name: 'Untitled Pattern', pattern: store.getState().regexString, flags: ['i'], flavor: 'python', testText: 'ab', tags: [],
    });
  });
});
