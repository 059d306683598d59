import { FakeFailure, installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { createInterfaceStore } from '../state/store';
import { dropZoneAt, filterPatterns, folderDrop } from './folders';
import { buildSnippetsLab, exportDocumentText, parseLibraryImport, readFlagLine, slugOf } from './formats';
import { applyLibraryImport, exportLibrary } from './transfer';
import type { LibraryFolder, SavedPattern } from './types';

const at = Date.UTC(2024, 0, 15, 10, 30);
const entry = (over: Partial<SavedPattern>): SavedPattern => ({
  id: 'p_1', name: 'n', pattern: 'a', flags: [], flavor: 'javascript', testText: '', createdAt: at, folderId: null, tags: [], ...over,
});

function freshStore() {
  localStorage.clear();
  localStorage.setItem('tb-library-seeded', '1');
  localStorage.setItem('tb-library-defaults-version', '9');
  return createInterfaceStore();
}

afterEach(() => uninstallFakeNative());

describe('SnippetsLab round trip', () => {
  it.each([
    ['flags, flavour and two-line sample', entry({ flags: ['g', 'i'], flavor: 'python', testText: 'one\ntwo' }),
      'Flags: gi\nFlavor: python\nTestText: one\ntwo', { flags: ['g', 'i'], flavor: 'python', testText: 'one\ntwo' }],
    ['plain javascript entry', entry({}), '', { flags: [], flavor: 'javascript', testText: '' }],
    ['flags outside the six letters are lost', entry({ flags: ['d', 'g'] }), 'Flags: dg', { flags: ['g'] }],
    ['shell E flag is lost', entry({ flags: ['E'], flavor: 'shell' }), 'Flags: E\nFlavor: shell', { flags: [], flavor: 'shell' }],
  ])('%s', (_, p, note, back) => {
    const doc = buildSnippetsLab([p], [], at) as { contents: { snippets: { note: string; dateCreated: string }[] } };
    expect(doc.contents.snippets[0].note).toBe(note);
    expect(doc.contents.snippets[0].dateCreated).toBe('2024-01-15T10:30:00.000Z');
    const parsed = parseLibraryImport(JSON.stringify(doc));
    expect(parsed.format).toBe('snippetlab');
    expect(parsed.patterns[0]).toMatchObject({ name: 'n', pattern: 'a', createdAt: at, ...back });
  });

  it('gives back a sample text as long as the test panel takes, line breaks and all', () => {
    const sample = 'ab\ncd\n'.repeat(1_600_000);
    const text = exportDocumentText('snippetlab', [entry({ flags: ['m'], flavor: 'python', testText: sample })], []);
    const back = parseLibraryImport(text).patterns[0];
    expect(back.testText.length).toBe(sample.trim().length);
    expect(back.testText === sample.trim()).toBe(true);
    expect(back).toMatchObject({ flags: ['m'], flavor: 'python' });
  });

  it('carries folders, filing and tags; a user tag "regex" does not survive', () => {
    const folders: LibraryFolder[] = [
      { id: 'f_a', name: 'A', parentId: null }, { id: 'f_b', name: 'B', parentId: 'f_a' }, { id: 'f_c', name: 'C', parentId: null },
    ];
    const text = exportDocumentText('snippetlab', [entry({ folderId: 'f_b', tags: ['regex', 'web'] })], folders);
    expect(text.startsWith('{\n  "contents": {\n    "folders": [')).toBe(true);
    expect(text.endsWith('}')).toBe(true);
    const parsed = parseLibraryImport(text);
    expect(parsed.folders.map((f) => f.title)).toEqual(['A', 'B', 'C']);
    expect(parsed.folders[1].parentUuid).toBe(parsed.folders[0].uuid);
    expect(parsed.patterns[0].folderUuid).toBe(parsed.folders[1].uuid);
    expect(parsed.patterns[0].tags).toEqual(['web']);
  });
});

describe('VS Code round trip', () => {
  it('writes slugs, flags and flavour lines and reads them back without sample or tags', () => {
    const text = exportDocumentText('vscode', [
      entry({ name: 'Email (strict RFC 5322)', flags: ['g', 'i'], flavor: 'python', testText: 'x', tags: ['t'] }),
      entry({ name: '!!!' }),
      entry({ name: '???' }),
    ], []);
    const doc = JSON.parse(text) as Record<string, { prefix: string[]; description: string }>;
    expect(Object.keys(doc)).toEqual(['email-strict-rfc-5322', 'regex', 'regex-2']);
    expect(doc['email-strict-rfc-5322'].description).toBe('Flags: gi\nFlavor: python');
    expect(doc.regex.description).toBe('Regex pattern');
    const parsed = parseLibraryImport(text, 42);
    expect(parsed.format).toBe('vscode');
    expect(parsed.patterns[0]).toEqual({
      name: 'email-strict-rfc-5322', pattern: 'a', flags: ['g', 'i'], flavor: 'python', testText: '', createdAt: 42, tags: [],
    });
  });

  it.each([
    ['Email (strict RFC 5322)', 'email-strict-rfc-5322'],
    ['  Héllo wörld  ', 'h-llo-w-rld'],
    ['@@@', 'regex'],
  ])('slug of %j is %j', (name, slug) => expect(slugOf(name)).toBe(slug));

  it('makes an entry of every member, one that is not an object with an empty pattern', () => {
    const parsed = parseLibraryImport(JSON.stringify({ a: { body: 'x' }, b: 'text', c: 5, d: [1], e: { description: 'Flags: i' } }), 7);
    expect(parsed.patterns.map((p) => [p.name, p.pattern, p.flags])).toEqual([
      ['a', 'x', []], ['b', '', []], ['c', '', []], ['d', '', []], ['e', '', ['i']],
    ]);
  });

  it('reads a body given as a list of lines, and flags on the line after "Flags:"', () => {
    const parsed = parseLibraryImport(JSON.stringify({
      s: { body: ['a', 'b'], description: 'Flags:\n  gxq\nFlavor: ruby x' }, t: { body: 'text body' },
    }));
    expect(parsed.patterns[0]).toMatchObject({ pattern: 'a\nb', flags: ['g', 'x'], flavor: 'ruby' });
    expect(readFlagLine('no marker')).toEqual([]);
  });
});

describe('flavour names in a file', () => {
  it.each([
    ['python', 'python'],
    ['Python', 'python'],
    ['  PHP  ', 'php'],
    ['C# (.NET)', 'csharp'],
    ['cobol', 'javascript'],
    ['', 'javascript'],
  ])('SnippetsLab "Flavor: %s" reads as %s', (written, flavor) => {
    const text = JSON.stringify({ contents: { snippets: [{ title: 't', note: `Flags: gi\nFlavor: ${written}\nTestText: x` }] } });
    expect(parseLibraryImport(text).patterns[0]).toMatchObject({ flavor, flags: ['g', 'i'], testText: 'x' });
  });

  it.each([
    ['Flags: g\nFlavor: Ruby', 'ruby'],
    ['Flavor: fortran', 'javascript'],
  ])('VS Code description %j reads as %s', (description, flavor) => {
    expect(parseLibraryImport(JSON.stringify({ s: { body: 'b', description } })).patterns[0].flavor).toBe(flavor);
  });
});

describe('refused and empty files', () => {
  it.each([
    ['not JSON', '{oops', /JSON|Unexpected|Expected/],
    ['a VS Code member that is null', JSON.stringify({ a: { body: 'x' }, b: null }), /"b" is null/],
    ['an absurdly long field', JSON.stringify({ a: { body: 'x'.repeat(20_000_001) } }), /longer than 20000000/],
  ])('%s fails the import', (_, text, message) => {
    expect(() => parseLibraryImport(text)).toThrow(message);
  });

  it.each([
    ['a list', '[1,2]'],
    ['an object without snippets or bodies', '{"contents":{"folders":[]}}'],
    ['a number', '7'],
  ])('%s is unrecognised', (_, text) => {
    expect(parseLibraryImport(text)).toEqual({ format: 'unrecognised', folders: [], patterns: [] });
  });

  it('skips folders without uuid or title together with their children', () => {
    const parsed = parseLibraryImport(JSON.stringify({ contents: { folders: [
      { uuid: '', title: 'x', children: [{ uuid: 'c', title: 'child' }] }, { uuid: 'k', title: 'kept' },
    ], snippets: [{ fragments: [{ content: 'p' }], folder: 'c' }] } }));
    expect(parsed.folders).toEqual([{ uuid: 'k', title: 'kept' }]);
    expect(parsed.patterns[0]).toMatchObject({ name: 'Imported', pattern: 'p', folderUuid: 'c' });
  });
});

describe('applying an import to the library', () => {
  it('makes new folders even beside same-named ones, files entries into them, and reports the count', async () => {
    const fake = installFakeNative({ 'notification|is_permission_granted': () => true, 'notification|notify': () => 1 });
    const store = freshStore();
    store.getState().createFolder('A');
    const doc = { contents: {
      folders: [{ uuid: 'ua', title: 'A', children: [{ uuid: 'ub', title: 'B', children: [] }] }],
      snippets: [
        { title: 'in B', fragments: [{ content: 'x' }], folder: 'ub', note: 'TestText: s\nFlags: m' },
        { title: 'lost folder', fragments: [{ content: 'y' }], folder: 'nowhere' },
      ],
    } };
    expect(await applyLibraryImport(JSON.stringify(doc), store.getState)).toBe(2);
    const s = store.getState();
    expect(s.folders.map((f) => f.name)).toEqual(['A', 'A', 'B']);
    expect(s.folders[2].parentId).toBe(s.folders[1].id);
    expect(s.savedPatterns[0]).toMatchObject({ name: 'in B', folderId: s.folders[2].id, testText: 's', flags: ['m'] });
    expect(s.savedPatterns[1].folderId).toBeNull();
    const notice = fake.calls.find((c) => c.kind === 'plugin' && c.command === 'notify');
    expect(notice?.args).toEqual({ title: 'Import complete', body: 'Imported 2 patterns' });
  });

  it('a bad file changes nothing and says why', async () => {
    const fake = installFakeNative({ 'notification|is_permission_granted': () => true, 'notification|notify': () => 1 });
    const store = freshStore();
    expect(await applyLibraryImport('nope', store.getState)).toBe(0);
    expect(store.getState().savedPatterns).toEqual([]);
    const notice = fake.calls.find((c) => c.kind === 'plugin' && c.command === 'notify');
    expect(notice?.args.title).toBe('Import failed');
  });
});

describe('export through the save dialog', () => {
  it('writes the chosen path with write_file_text, and a cancel writes nothing', async () => {
    const writes: unknown[] = [];
    let answer: string | null = '/home/u/out.code-snippets';
    const fake = installFakeNative({
      'dialog|save': () => answer,
      write_file_text: (a) => { writes.push(a); return null; },
      'notification|is_permission_granted': () => true,
      'notification|notify': () => 1,
    });
    const store = freshStore();
    store.getState().savePattern({ name: 'x y', pattern: 'a', flags: [], flavor: 'javascript', testText: '' });
    await exportLibrary('vscode', store.getState);
    expect(fake.calls[0]).toMatchObject({ command: 'save', args: { defaultPath: 'regex-snippets.code-snippets', filters: [{ name: 'JSON', extensions: ['code-snippets'] }] } });
    expect(writes).toEqual([{ path: '/home/u/out.code-snippets', contents: exportDocumentText('vscode', store.getState().savedPatterns, []) }]);
    answer = null;
    await exportLibrary('snippetlab', store.getState);
    expect(writes).toHaveLength(1);
  });

  it('a refused write is reported, not announced as done', async () => {
    const fake = installFakeNative({
      'dialog|save': () => '/etc/x.json',
      write_file_text: () => { throw new FakeFailure('path is outside the home folder'); },
      'notification|is_permission_granted': () => true,
      'notification|notify': () => 1,
    });
    await exportLibrary('snippetlab', freshStore().getState);
    const notice = fake.calls.find((c) => c.kind === 'plugin' && c.command === 'notify');
    expect(notice?.args).toEqual({ title: 'Export failed', body: 'path is outside the home folder' });
  });
});

describe('folder drops and the filtered list', () => {
  const folders: LibraryFolder[] = [
    { id: 'a', name: 'A', parentId: null }, { id: 'a1', name: 'A1', parentId: 'a' }, { id: 'b', name: 'B', parentId: null },
    { id: 'b1', name: 'B1', parentId: 'b' },
  ];
  it.each([
    [0.1, 'before'], [0.5, 'into'], [0.9, 'after'], [null, 'into'],
  ] as const)('pointer at %s of the row is %s', (f, zone) => expect(dropZoneAt(f)).toBe(zone));

  it('refuses drops into its own subtree and moves siblings beside the target', () => {
    expect(folderDrop(folders, 'a', 'a1', 'before')).toEqual({ kind: 'none' });
    expect(folderDrop(folders, 'a', 'a', 'into')).toEqual({ kind: 'none' });
    expect(folderDrop(folders, 'a', 'b1', 'after')).toEqual({ kind: 'reorder', folders: [
      folders[1], folders[2], folders[3], { ...folders[0], parentId: 'b' },
    ] });
    expect(folderDrop(folders, 'b1', null, 'before')).toEqual({ kind: 'reorder', folders: [{ ...folders[3], parentId: null }, ...folders.slice(0, 3)] });
    expect(folderDrop(folders, 'b', null, 'into')).toEqual({ kind: 'parent', parentId: null });
  });

  it('filters by subtree, tag ignoring case, flavour and search in that order', () => {
    const list = [
      entry({ id: '1', folderId: 'a1', tags: ['Web'], name: 'mail' }),
      entry({ id: '2', folderId: 'b', tags: ['web'] }),
      entry({ id: '3', folderId: null, flavor: 'python', pattern: 'MAIL' }),
    ];
    const f = (o: Partial<Parameters<typeof filterPatterns>[2]>) => filterPatterns(list, folders, {
      selectedFolderId: null, selectedTag: null, selectedFlavors: new Set(), librarySearch: '', ...o,
    }).map((p) => p.id);
    expect(f({ selectedFolderId: 'a' })).toEqual(['1']);
    expect(f({ selectedTag: 'WEB' })).toEqual(['1', '2']);
    expect(f({ selectedFlavors: new Set(['python']) })).toEqual(['3']);
    expect(f({ librarySearch: 'mail' })).toEqual(['1', '3']);
  });
});
