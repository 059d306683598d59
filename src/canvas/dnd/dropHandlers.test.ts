import { beforeEach, describe, expect, it } from 'vitest';
import { generateBody } from '../../model/generator';
import { PALETTE_ITEMS, type PaletteItem } from '../../palette/paletteItems';
import { resetShell } from '../../shell/testing';
import { useInterfaceStore } from '../../state/store';
import { handleDrop } from './dropHandlers';
import { parseSlotId, slotId } from './dropSlots';

const state = () => useInterfaceStore.getState();
const text = () => generateBody(state().regex);
const item = (key: string): PaletteItem => PALETTE_ITEMS.find((i) => i.key === key)!;
const top = (i: number) => state().regex.body[i];

function drop(targetId: string, active: { id: string; data?: Record<string, unknown> }, targetData?: Record<string, unknown>) {
  handleDrop({ targetId, activeId: active.id, activeData: active.data, targetData }, state());
}
const paletteDrag = (key: string) => ({ id: `palette-${key}`, data: { ...item(key), isPalette: true } });
const blockDrag = (id: string) => {
  const node = state().regex.body.find((n) => n.id === id);
  return { id, data: { nodeId: id, type: node?.type } };
};

beforeEach(() => {
  resetShell();
});

describe('drop slot ids', () => {
  it('round-trips every form, with hyphenated owner ids parsed greedily', () => {
    const forms = [
      { scope: 'root', index: 3 },
      { scope: 'children', ownerId: 'n1-abc-def', index: 0 },
      { scope: 'branch', ownerId: 'n-2', branch: 1, index: 4 },
    ] as const;
    for (const f of forms) expect(parseSlotId(slotId(f))).toEqual(f);
    expect(parseSlotId('canvas-root')).toBeNull();
    expect(parseSlotId('folder-drop-root')).toBeNull();
  });
});

describe('palette drops', () => {
  it('wraps a range dropped on the empty canvas in a class and selects the range', () => {
    drop('canvas-root', paletteDrag('range'));
    expect(text()).toBe('[a-z]');
    const cls = top(0);
    expect(cls.type).toBe('class');
    expect(state().selectedId).toBe(cls.type === 'class' ? cls.children[0].id : '');
    expect(state().undoStack).toHaveLength(1);
  });

  it('puts a range dropped into a class slot in as a bare member, selection unchanged', () => {
    state().importRegex('[x]');
    state().selectInPlace(null);
    const clsId = top(0).id;
    drop(`insert-children-${clsId}-0`, paletteDrag('range'));
    expect(text()).toBe('[xa-z]');
    expect(state().selectedId).toBeNull();
  });

  it('nests a POSIX item dropped into a class and wraps one dropped outside', () => {
    drop('canvas-root', paletteDrag('posixClass'));
    expect(text()).toBe('[[:alpha:]]');
    const clsId = top(0).id;
    drop(clsId, paletteDrag('posixClass'), { nodeId: clsId, type: 'class' });
    expect(text()).toBe('[[:alpha:][[:alpha:]]]');
  });

  it('appends to the top level when dropped on a literal block rather than a slot', () => {
    state().importRegex('ab');
    const lit = top(0).id;
    drop(lit, paletteDrag('digit'), { nodeId: lit, type: 'character' });
    expect(text()).toBe('ab\\d');
  });

  it('inserts at a root slot and into a choice branch', () => {
    state().importRegex('a|b');
    const choiceId = top(0).id;
    drop(`insert-branch-${choiceId}-1-0`, paletteDrag('dot'));
    expect(text()).toBe('a|.b');
    drop('insert-root-0', paletteDrag('anchor.start'));
    expect(text()).toBe('^(?:a|.b)');
  });
});

describe('block drops', () => {
  it('moves the first of a, b, c onto the slot between b and c', () => {
    state().importRegex('abc');
    // The parser keeps "abc" as one literal; build three separate nodes.
    state().replaceBody([]);
    for (const k of ['a', 'b', 'c']) {
      drop('canvas-root', paletteDrag('literal'));
      state().updateCharNode(state().regex.body.at(-1)!.id, { value: k });
    }
    expect(text()).toBe('abc');
    const a = top(0).id;
    drop('insert-root-2', blockDrag(a));
    expect(text()).toBe('bac');
  });

  it('a block dropped back on its own place adds no undo step once the imported text is cleared', () => {
    state().importRegex('x\\d');
    const before = state().undoStack.length;
    drop('insert-root-1', blockDrag(top(0).id));
    expect(state().undoStack.length).toBe(before + 1);
    drop('insert-root-0', blockDrag(top(0).id));
    drop('insert-root-1', blockDrag(top(0).id));
    expect(text()).toBe('x\\d');
    expect(state().undoStack.length).toBe(before + 1);
  });

  it('moves a block onto a class as a member', () => {
    state().importRegex('[a]\\d');
    const cls = top(0).id;
    drop(cls, blockDrag(top(1).id), { nodeId: cls, type: 'class' });
    expect(text()).toBe('[a\\d]');
  });

  it('sends a group dropped into its own child slot to the end of the top level, keeping it whole', () => {
    state().importRegex('(a)b');
    const g = top(0);
    drop(`insert-children-${g.id}-1`, blockDrag(g.id));
    expect(text()).toBe('b(a)');
  });

  it('never loses a container dropped onto a node inside itself', () => {
    state().importRegex('(a(b))c');
    const outer = top(0);
    const inner = outer.type === 'group' ? outer.children[1] : outer;
    drop(inner.id, blockDrag(outer.id), { nodeId: inner.id, type: 'group' });
    expect(text()).toBe('(a(b))c');
  });
});

describe('library and replacement drops', () => {
  const libraryDrag = (pattern: string) => ({ id: 'library-p1', data: { isLibraryPattern: true, pattern, flags: [] } });

  it('inserts a saved pattern into an empty group in order', () => {
    state().importRegex('()');
    const g = top(0).id;
    drop(`insert-children-${g}-0`, libraryDrag('x\\d$'));
    expect(text()).toBe('(x\\d$)');
  });

  it('inserts a saved pattern at a root slot and ignores a drop on a block', () => {
    state().importRegex('\\d');
    drop('insert-root-0', libraryDrag('^a'));
    expect(text()).toBe('^a\\d');
    const steps = state().undoStack.length;
    drop(top(0).id, libraryDrag('zz'), { nodeId: top(0).id, type: 'anchor' });
    expect(text()).toBe('^a\\d');
    expect(state().undoStack.length).toBe(steps);
  });

  it('files folders by the library\'s rule and never into, before or after their own subtree', () => {
    state().reorderFolders([]);
    state().createFolder('A');
    const a = state().folders[0].id;
    state().createFolder('B', a);
    state().createFolder('C');
    const [, b, c] = state().folders.map((f) => f.id);
    const dragFolder = (id: string) => ({ id: `folder-sort-${id}`, data: { isFolderSort: true, folderId: id } });
    const onto = (id: string, zone: string) => ({ isFolderDrop: true, folderId: id, getDropZone: () => zone });
    const parents = () => Object.fromEntries(state().folders.map((f) => [f.name, f.parentId ?? null]));
    for (const zone of ['into', 'before', 'after']) {
      drop(`folder-drop-${b}`, dragFolder(a), onto(b, zone));
      expect([zone, parents()]).toEqual([zone, { A: null, B: a, C: null }]);
    }
    drop(`folder-drop-${a}`, dragFolder(c), onto(a, 'into'));
    expect(parents()).toEqual({ A: null, B: a, C: a });
    drop(`folder-drop-${a}`, dragFolder(b), onto(a, 'before'));
    expect(state().folders.map((f) => f.name)).toEqual(['B', 'A', 'C']);
    expect(parents()).toEqual({ A: null, B: null, C: a });
  });

  it('moves a replacement block and ignores moves onto its own edges', () => {
    state().setReplaceBlocks([{ type: 'a' }, { type: 'b' }, { type: 'c' }]);
    const dragBlock = (blockIdx: number) => ({ id: `replace-block-${blockIdx}`, data: { isReplaceBlockSort: true, blockIdx } });
    drop('insert-replace-1', dragBlock(0), { isReplaceDropZone: true, insertIdx: 1 });
    expect(state().replaceBlocks.map((b) => b.type)).toEqual(['a', 'b', 'c']);
    drop('insert-replace-3', dragBlock(0), { isReplaceDropZone: true, insertIdx: 3 });
    expect(state().replaceBlocks.map((b) => b.type)).toEqual(['b', 'c', 'a']);
    drop('insert-replace-0', dragBlock(2), { isReplaceDropZone: true, insertIdx: 0 });
    expect(state().replaceBlocks.map((b) => b.type)).toEqual(['a', 'b', 'c']);
  });
});
