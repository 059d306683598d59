import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { constructRegistry, registerBuiltinHandlers } from '../model/generator';
import { makeAnchor, makeCharacter, makeGroup } from '../model/nodes';
import { shapeOf } from '../model/shape';
import { findNode, walkNodes } from '../model/tree';
import type { RegexNode } from '../model/types';
import { SESSION_KEY } from './session';
import { createInterfaceStore } from './store';
import { refuseStorageWrites } from './fullStorage';

type Store = ReturnType<typeof createInterfaceStore>;

function idOf(store: Store, match: (n: RegexNode) => boolean): string {
  let id = '';
  walkNodes(store.getState().regex.body, (n) => {
    if (!id && match(n)) id = n.id;
  });
  if (!id) throw new Error('no such node');
  return id;
}
const lit = (v: string) => (n: RegexNode) => n.type === 'character' && n.value === v;
const ofType = (t: RegexNode['type']) => (n: RegexNode) => n.type === t;

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function fresh(pattern = '(a)b[c-d]x^'): Store {
  const store = createInterfaceStore();
  store.getState().importRegex(pattern);
  return store;
}

describe('every edit is one undo step', () => {
  const EDITS: [string, (s: Store) => void][] = [
    ['setFlags', (s) => s.getState().setFlags(['i'])],
    ['toggleFlag', (s) => s.getState().toggleFlag('m')],
    ['setFlavor', (s) => s.getState().setFlavor('python')],
    ['insertNodeBefore', (s) => s.getState().insertNodeBefore(idOf(s, lit('b')), makeCharacter('literal', 'z'))],
    ['insertNodeAfter', (s) => s.getState().insertNodeAfter(idOf(s, lit('a')), makeCharacter('literal', 'z'))],
    ['insertNodeAt', (s) => s.getState().insertNodeAt(idOf(s, ofType('group')), 99, makeCharacter('literal', 'z'))],
    ['appendNode', (s) => s.getState().appendNode(makeAnchor('end'))],
    ['removeNode', (s) => s.getState().removeNode(idOf(s, lit('a')))],
    ['unwrapNode', (s) => s.getState().unwrapNode(idOf(s, ofType('group')))],
    ['wrapInGroup', (s) => s.getState().wrapInGroup([idOf(s, ofType('class')), idOf(s, lit('b'))], 'named', 'n')],
    ['wrapInLookaround', (s) => s.getState().wrapInLookaround([idOf(s, lit('x'))], 'lookahead', true)],
    ['wrapInChoice', (s) => s.getState().wrapInChoice(idOf(s, lit('x')))],
    ['wrapInClass', (s) => s.getState().wrapInClass(idOf(s, lit('b')))],
    ['setNodeQuantifier', (s) => s.getState().setNodeQuantifier(idOf(s, ofType('class')), { kind: '+', lazy: false })],
    ['updateCharNode', (s) => s.getState().updateCharNode(idOf(s, lit('b')), { value: 'q' })],
    ['updateGroupNode', (s) => s.getState().updateGroupNode(idOf(s, ofType('group')), { kind: 'atomic' })],
    ['updateRangeNode', (s) => s.getState().updateRangeNode(idOf(s, ofType('range')), { to: 'z' })],
    ['updateClassNode', (s) => s.getState().updateClassNode(idOf(s, ofType('class')), { negated: true })],
    ['updateAnchorNode', (s) => s.getState().updateAnchorNode(idOf(s, ofType('anchor')), 'wordBoundary')],
    ['replaceNodeById', (s) => s.getState().replaceNodeById(idOf(s, lit('x')), makeGroup('capturing'))],
    ['replaceBody', (s) => s.getState().replaceBody([makeCharacter('dot', '.')])],
    ['commitTreeEdit', (s) => s.getState().commitTreeEdit((body) => body.reverse())],
  ];

  it.each(EDITS)('%s', (_name, edit) => {
    const store = fresh();
    store.getState().setFlags(['g']); // from here on the model holds no imported text
    const before = store.getState();
    edit(store);
    const after = store.getState();
    expect(after.undoStack.length).toBe(before.undoStack.length + 1);
    expect(after.regex).not.toEqual(before.regex);
    expect(after.regex.originalText ?? null).toBeNull();
    expect(after.redoStack).toEqual([]);

    after.performUndo();
    expect(store.getState().regex).toEqual(before.regex);
    expect(store.getState().regexString).toBe(before.regexString);
    expect(store.getState().canRedo).toBe(true);

    store.getState().performRedo();
    expect(store.getState().regex).toEqual(after.regex);
    expect(store.getState().regexString).toBe(after.regexString);
    expect(store.getState().canRedo).toBe(false);
  });
});

describe('edits that change nothing', () => {
  it('add no step once the imported text is gone', () => {
    const store = fresh();
    store.getState().setFlags(['g']);
    const steps = store.getState().undoStack.length;
    const b = idOf(store, lit('b'));
    store.getState().updateCharNode(b, { value: 'b' });
    store.getState().setFlags(['g']);
    store.getState().setNodeQuantifier(idOf(store, ofType('anchor')), { kind: '+', lazy: false });
    store.getState().removeNode('no-such-id');
    store.getState().commitTreeEdit(() => {});
    expect(store.getState().undoStack.length).toBe(steps);
    expect(console.warn).toHaveBeenCalledWith('[applyRegexMutation] same-reference short-circuit — mutation made no draft change');
  });

  it('record one step while the model still holds its imported text', () => {
    const store = fresh();
    const steps = store.getState().undoStack.length;
    store.getState().updateCharNode(idOf(store, lit('b')), { value: 'b' });
    expect(store.getState().undoStack.length).toBe(steps + 1);
    expect(store.getState().regex.originalText).toBeNull();
  });
});

describe('history', () => {
  it('keeps 50 steps in memory and 10 after a reload; redo does not survive', () => {
    const store = fresh('a');
    for (let i = 0; i < 51; i++) store.getState().setFlags([String(i % 2 === 0 ? 'i' : 'm')]);
    expect(store.getState().undoStack.length).toBe(50);
    store.getState().performUndo();
    const reloaded = createInterfaceStore();
    expect(reloaded.getState().undoStack.length).toBe(10);
    expect(reloaded.getState().redoStack).toEqual([]);
    expect(reloaded.getState().regex).toEqual(JSON.parse(JSON.stringify(store.getState().regex)));
    expect(reloaded.getState().regexString).toBe(store.getState().regexString);
  });

  it('empties redo on any new edit', () => {
    const store = fresh('ab');
    store.getState().setFlags(['i']);
    store.getState().performUndo();
    expect(store.getState().canRedo).toBe(true);
    store.getState().toggleFlag('m');
    expect(store.getState().redoStack).toEqual([]);
    expect(store.getState().canRedo).toBe(false);
  });
});

describe('importRegex', () => {
  it('replaces the model, clears dependants and persists them at once', () => {
    const store = createInterfaceStore();
    store.getState().setTestText('sample');
    store.getState().addAiMessage({ role: 'user', content: 'hi' });
    store.getState().importRegex('((a)(b))', ['g', 'i', 'x'], 'ruby');
    const s = store.getState();
    expect(shapeOf(s.regex.body)).toBe("cap1(cap2('a') cap3('b'))");
    expect(s.regex.flags).toEqual(['i', 'x']);
    expect(s.regex.originalText).toBe('((a)(b))');
    expect(s.testText).toBe('');
    expect(s.aiMessages).toEqual([]);
    expect(localStorage.getItem('tb-test-text')).toBe('""');
    expect(localStorage.getItem('tb-replace-blocks')).toBe('[]');
    expect(s.undoStack.length).toBe(1);
    store.getState().importRegex('((a)(b))', ['i', 'x'], 'ruby');
    expect(store.getState().undoStack.length).toBe(2);
  });

  it('leaves everything as it was when the pattern is over a limit', () => {
    const store = fresh('abc');
    const before = store.getState();
    store.getState().importRegex('a'.repeat(100001));
    store.getState().importRegex('('.repeat(1001));
    expect(store.getState()).toBe(before);
  });
});

describe('node actions', () => {
  const cases: [string, string, (s: Store) => void, string][] = [
    ['quantifier on an anchor is refused', '^a', (s) => s.getState().setNodeQuantifier(idOf(s, ofType('anchor')), { kind: '+', lazy: false }), '^a'],
    ['quantifier on (?R) is refused', '(?R)', (s) => s.getState().setNodeQuantifier(idOf(s, ofType('backReference')), { kind: '+', lazy: false }), '(?R)'],
    ['quantifier on a group', '(a)', (s) => s.getState().setNodeQuantifier(idOf(s, ofType('group')), { kind: 'range', min: 2, lazy: false }), '(a){2,}'],
    ['possessive replaces lazy', 'a+?', (s) => s.getState().toggleNodePossessive(idOf(s, lit('a'))), 'a++'],
    ['lazy replaces possessive', 'a++', (s) => s.getState().toggleNodeLazy(idOf(s, lit('a'))), 'a+?'],
    ['wrap first and third is refused', 'a(b)c', (s) => s.getState().wrapInGroup([idOf(s, lit('a')), idOf(s, lit('c'))]), 'a(b)c'],
    ['wrap first two in reverse order', 'a(b)c', (s) => s.getState().wrapInGroup([idOf(s, ofType('group')), idOf(s, lit('a'))]), '(a(b))c'],
    ['unwrap a conditional keeps the yes branch', '(?(1)a|b)', (s) => s.getState().unwrapNode(idOf(s, ofType('conditional'))), 'a'],
    ['unwrap a class keeps plain members', '[a-z0-9_]', (s) => s.getState().unwrapNode(idOf(s, ofType('class'))), '_'],
    ['unwrap a class escapes its literals', '[.]', (s) => s.getState().unwrapNode(idOf(s, ofType('class'))), '\\.'],
    ['unwrap a class keeps escapes meaning the same', '[\\D\\]*]', (s) => s.getState().unwrapNode(idOf(s, ofType('class'))), '\\D\\]\\*'],
    ['unwrap a choice', 'a|b', (s) => s.getState().unwrapNode(idOf(s, ofType('choice'))), 'ab'],
    ['literal into a class stays literal', 'q', (s) => {
      s.getState().updateCharNode(idOf(s, lit('q')), { value: '^a-z\\.' });
      s.getState().wrapInClass(idOf(s, lit('^a-z\\.')));
    }, '[\\^a\\-z.]'],
    // A member's text comes from the literal editor, written as it stands outside a class.
    ['a class member given a dash stays apart from its neighbours', '[xz]', (s) => s.getState().updateCharNode(idOf(s, lit('x')), { value: 'x-' }), '[x\\-z]'],
    ['a class member given an escaped dot holds the dot alone', '[xz]', (s) => s.getState().updateCharNode(idOf(s, lit('x')), { value: '\\.' }), '[.z]'],
    ['a class member given a backslash, a bracket and a caret', '[z]', (s) => s.getState().updateCharNode(idOf(s, lit('z')), { value: '^\\\\\\]' }), '[\\^\\\\\\]]'],
    ['range cannot go into a class', '[a-z]', (s) => s.getState().wrapInClass(idOf(s, ofType('range'))), '[a-z]'],
    // A class holds characters, ranges, POSIX classes and properties; other nodes would be written as characters.
    ['a dot beside a class member is refused', '[a]', (s) => s.getState().insertNodeAfter(idOf(s, lit('a')), makeCharacter('dot', '.')), '[a]'],
    ['a group beside a class member is refused', '[a]', (s) => s.getState().insertNodeBefore(idOf(s, lit('a')), makeGroup('capturing')), '[a]'],
    ['a class member is not replaced by a group', '[a]', (s) => s.getState().replaceNodeById(idOf(s, lit('a')), makeGroup('capturing')), '[a]'],
    ['a digit beside a class member is taken', '[a]', (s) => s.getState().insertNodeAfter(idOf(s, lit('a')), makeCharacter('escape', 'd')), '[a\\d]'],
    ...(([
      ['group', (s, id) => s.getState().wrapInGroup([id])], ['lookahead', (s, id) => s.getState().wrapInLookaround([id], 'lookahead', false)],
      ['choice', (s, id) => s.getState().wrapInChoice(id)], ['class', (s, id) => s.getState().wrapInClass(id)],
    ] as [string, (s: Store, id: string) => void][]).map(([kind, wrap]): [string, string, (s: Store) => void, string] => (
      [`a class member is not wrapped in a ${kind}`, '[ab]', (s) => wrap(s, idOf(s, lit('a'))), '[ab]']))),
    ['named without a name is refused', '(a)', (s) => s.getState().updateGroupNode(idOf(s, ofType('group')), { kind: 'named', name: ' ' }), '(a)'],
    ['empty flagsOn removes it', '(?i:a)', (s) => s.getState().updateGroupNode(idOf(s, ofType('group')), { flagsOn: '' }), '(?:a)'],
    ['wrapInChoice adds a branch to a choice', 'a|b', (s) => s.getState().wrapInChoice(idOf(s, ofType('choice'))), 'a|b|'],
    ['property renamed is classified again', '\\p{L}', (s) => s.getState().updateUnicodePropertyNode(idOf(s, ofType('unicodeProperty')), { name: 'sc=Greek' }), '\\p{Script=Greek}'],
    ['insert into a choice branch', 'a|b', (s) => s.getState().insertNodeAt(idOf(s, ofType('choice')), 0, makeCharacter('literal', 'z'), 5), 'a|zb'],
  ];
  it.each(cases)('%s', (_name, pattern, act, text) => {
    const store = fresh(pattern);
    act(store);
    expect(store.getState().regexString).toBe(text);
  });

  it('typing into a class member keeps the edited member under the caret', () => {
    const store = fresh('[x]q');
    const id = idOf(store, lit('x'));
    store.getState().updateCharNode(id, { value: 'xy' });
    store.getState().updateCharNode(id, { value: 'yz' });
    expect(store.getState().regexString).toBe('[xyz]q');
    expect(findNode(store.getState().regex.body, id)?.node).toMatchObject({ type: 'character', value: 'z' });
    store.getState().performUndo();
    expect(store.getState().regexString).toBe('[xy]q');
  });

  it('renumbers groups after a wrap and keeps the old tree in history untouched', () => {
    const store = fresh('(a)(b)');
    const old = store.getState().regex;
    store.getState().wrapInGroup([idOf(store, lit('b'))]);
    expect(shapeOf(store.getState().regex.body)).toBe("cap1('a') cap2(cap3('b'))");
    expect(shapeOf(old.body)).toBe("cap1('a') cap2('b')");
  });

  it('clears source text on the edited node and its ancestors only', () => {
    const store = fresh('((a)b)c');
    store.getState().updateCharNode(idOf(store, lit('a')), { value: 'z' });
    const body = store.getState().regex.body;
    const outer = body[0];
    expect(outer.originalText).toBeNull();
    expect(findNode(body, idOf(store, lit('z')))!.node.originalText).toBeNull();
    expect(findNode(body, idOf(store, lit('b')))!.node.originalText).toBe('b');
    expect(body[1].originalText).toBe('c');
  });
});

describe('saved session', () => {
  afterEach(() => {
    constructRegistry.clear();
    registerBuiltinHandlers();
  });

  const node = (extra: object) => ({ id: 'n1', quantifier: null, originalText: null, ...extra });
  const session = (regex: unknown, undoStack: unknown = []) => JSON.stringify({ schemaVersion: 1, regex, undoStack });
  const BAD: [string, string][] = [
    ['not JSON', '{oops'],
    ['wrong version', JSON.stringify({ schemaVersion: 2, regex: { body: [], flags: [], flavor: 'go' }, undoStack: [] })],
    ['no undo list', JSON.stringify({ schemaVersion: 1, regex: { body: [], flags: [], flavor: 'go' } })],
    ['unknown node type', session({ body: [node({ type: 'sparkle' })], flags: [], flavor: 'go' })],
    ['children not a list', session({ body: [node({ type: 'group', kind: 'capturing', name: '', index: 1, children: 'a' })], flags: [], flavor: 'go' })],
    ['bad undo entry', session({ body: [], flags: [], flavor: 'go' }, [{ body: 'x' }])],
    ['flags not a list', session({ body: [], flags: 'gi', flavor: 'go' })],
  ];
  it.each(BAD)('%s counts as no session and is removed', (_name, text) => {
    localStorage.setItem(SESSION_KEY, text);
    const store = createInterfaceStore();
    expect(store.getState().regex).toEqual({ body: [], flags: ['g'], flavor: 'javascript' });
    expect(store.getState().regexString).toBe('');
    expect(store.getState().undoStack).toEqual([]);
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
  });

  it('a tree the generator cannot write counts as no session', () => {
    localStorage.setItem(SESSION_KEY, session({ body: [node({ type: 'group', kind: 'capturing', name: '', index: 1, children: [] })], flags: [], flavor: 'go' }));
    constructRegistry.register({ id: 'g', category: 'g', label: 'g', kind: 'group', gen: () => ({ kind: 'unsupported', error: 'no' }) });
    const store = createInterfaceStore();
    expect(store.getState().regex.body).toEqual([]);
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
  });

  it('restores a good session, normalised', () => {
    const grp = node({ type: 'group', kind: 'capturing', name: '', index: 7, children: [] });
    localStorage.setItem(SESSION_KEY, session({ body: [grp], flags: ['i'], flavor: 'go' }, [{ body: [], flags: [], flavor: 'go' }]));
    const s = createInterfaceStore().getState();
    expect(s.regexString).toBe('()');
    expect(s.regex.body[0].type === 'group' && s.regex.body[0].index).toBe(1);
    expect(s.canUndo).toBe(true);
  });

  it('keeps the newest edit of a pattern whose history does not fit in page storage', () => {
    const pattern = Array.from({ length: 40 }, (_, i) => `(a${i})`).join('');
    const store = fresh(pattern);
    const oneModel = localStorage.getItem(SESSION_KEY)!.length;
    // Room for the model and about two steps: the session of ten does not fit.
    refuseStorageWrites((_storage, _key, value) => value.length > oneModel * 3);
    for (let i = 0; i < 8; i++) store.getState().toggleFlag('i');
    store.getState().appendNode(makeAnchor('end'));
    const reloaded = createInterfaceStore().getState();
    expect(reloaded.regexString).toBe(`${pattern}$`);
    expect(reloaded.undoStack.length).toBeGreaterThan(0);
    expect(reloaded.undoStack.length).toBeLessThan(3);
    expect(store.getState().sessionKept).toBe(true);
  });

  it('says when not even the pattern fits, until an edit fits again', () => {
    const store = fresh('a');
    refuseStorageWrites((_storage, key, value) => key === SESSION_KEY && value.includes('toolong'));
    store.getState().importRegex('toolong', [], 'javascript', true);
    expect(store.getState().sessionKept).toBe(false);
    store.getState().performUndo();
    expect(store.getState().sessionKept).toBe(true);
    store.getState().performRedo();
    expect(store.getState().sessionKept).toBe(false);
    store.getState().importRegex('short', [], 'javascript', true);
    expect(store.getState().sessionKept).toBe(true);
  });

  it('is written on every edit and never mirrored', () => {
    const store = fresh('a');
    store.getState().toggleFlag('i');
    const saved = JSON.parse(localStorage.getItem(SESSION_KEY)!);
    expect(saved.schemaVersion).toBe(1);
    expect(saved.regex.flags).toEqual(['g', 'i']);
  });
});
