// The ordered chain of drop handlers: every drop of the window (palette
// items, canvas blocks, library patterns and folders, replacement blocks)
// becomes at most one edit. Tree changes go through the store's one edit
// path (`commitTreeEdit`), so each is one undo step and a drop that changes
// nothing records none.
import { parsePattern } from '../../model/parser';
import { makeClass } from '../../model/nodes';
import { findNode, forEachAncestor } from '../../model/tree';
import type { RegexNode } from '../../model/types';
import { folderDrop, type DropZone } from '../../library/folders';
import { nodeForPaletteItem, type PaletteItem } from '../../palette/paletteItems';
import type { InterfaceState } from '../../state/store';
import { CANVAS_ROOT, isDropZoneId, parseSlotId } from './dropSlots';

export type DragData = Record<string, unknown> | undefined;

export interface DropEvent {
  targetId: string;
  activeId: string;
  activeData: DragData;
  targetData: DragData;
}

function copy<T>(v: T): T {
  return JSON.parse(JSON.stringify(v)) as T;
}

// ---- tree helpers working on a draft body ----

function clearUpFrom(body: RegexNode[], node: RegexNode): void {
  forEachAncestor(body, node.id, (a) => {
    if (a.originalText !== null) a.originalText = null;
  });
  if (node.originalText !== null) node.originalText = null;
}

/** Takes the node out of wherever it is; null when it is not in the tree. */
export function takeOut(body: RegexNode[], id: string): RegexNode | null {
  const loc = findNode(body, id);
  if (!loc) return null;
  forEachAncestor(body, id, (a) => {
    if (a.originalText !== null) a.originalText = null;
  });
  loc.list.splice(loc.index, 1);
  return loc.node;
}

function slotList(body: RegexNode[], slot: string): { list: RegexNode[]; index: number; owner: RegexNode | null } | null {
  if (slot === CANVAS_ROOT) return { list: body, index: body.length, owner: null };
  const target = parseSlotId(slot);
  if (!target) return null;
  if (target.scope === 'root') return { list: body, index: target.index, owner: null };
  const owner = findNode(body, target.ownerId)?.node;
  if (!owner) return null;
  if (target.scope === 'children') {
    if (owner.type === 'group' || owner.type === 'lookaround' || owner.type === 'class') {
      return { list: owner.children, index: target.index, owner };
    }
    return null;
  }
  if (owner.type === 'choice') {
    const branch = owner.branches[target.branch];
    return branch ? { list: branch, index: target.index, owner } : null;
  }
  if (owner.type === 'conditional') {
    if (target.branch === 0) return { list: owner.yesBranch, index: target.index, owner };
    if (target.branch === 1 && owner.noBranch) return { list: owner.noBranch, index: target.index, owner };
  }
  return null;
}

/** Inserts at the slot, else appends to the top level. */
export function insertAtSlot(body: RegexNode[], slot: string, node: RegexNode): void {
  const place = slotList(body, slot);
  if (!place) {
    body.push(node);
    return;
  }
  place.list.splice(Math.max(0, Math.min(place.index, place.list.length)), 0, node);
  if (place.owner) clearUpFrom(body, place.owner);
}

/** Appends into a container node, else to the top level. */
export function appendInto(body: RegexNode[], targetId: string | null, node: RegexNode): void {
  const target = targetId ? findNode(body, targetId)?.node : undefined;
  let list: RegexNode[] | null = null;
  if (target) {
    if (target.type === 'group' || target.type === 'lookaround' || target.type === 'class') list = target.children;
    else if (target.type === 'choice' && target.branches.length > 0) list = target.branches[target.branches.length - 1];
    else if (target.type === 'conditional') list = target.yesBranch;
  }
  if (!list || !target) {
    body.push(node);
    return;
  }
  list.push(node);
  clearUpFrom(body, target);
}

function wrapForOutside(node: RegexNode): RegexNode {
  return node.type === 'range' || node.type === 'posix' ? makeClass([node], false) : node;
}

// ---- rules ----

function isClassNode(body: RegexNode[], id: string | undefined): boolean {
  return id !== undefined && findNode(body, id)?.node.type === 'class';
}

/** The class a drop lands in: a class block, or the first slot of a class. */
export function classTargetOf(body: RegexNode[], targetId: string, targetData: DragData): string | null {
  const dataId = typeof targetData?.nodeId === 'string' ? targetData.nodeId : undefined;
  if (dataId && targetData?.type === 'class' && isClassNode(body, dataId)) return dataId;
  const slot = parseSlotId(targetId);
  if (slot && slot.scope === 'children' && slot.index === 0 && isClassNode(body, slot.ownerId)) return slot.ownerId;
  return null;
}

/** Whether a drop target lies inside a class. */
export function insideClass(body: RegexNode[], targetId: string, targetData: DragData): boolean {
  if (targetId === CANVAS_ROOT) return false;
  const slot = parseSlotId(targetId);
  if (slot) return slot.scope !== 'root' && isClassNode(body, slot.ownerId);
  const dataId = typeof targetData?.nodeId === 'string' ? targetData.nodeId : targetId;
  return isClassNode(body, dataId);
}

/** Where the new node of a palette drop is selected (inside its wrapping class when wrapped). */
function selectable(node: RegexNode, inner: RegexNode): string {
  return node === inner ? node.id : inner.id;
}

// ---- the chain ----

type Handler = (drop: DropEvent, state: InterfaceState) => boolean;

const folderMove: Handler = (drop, state) => {
  const a = drop.activeData;
  const tData = drop.targetData;
  if (!a?.isFolderSort || !(tData?.isFolderSort || tData?.isFolderDrop)) return false;
  const folderId = String(a.folderId ?? '');
  const target = (tData.folderId ?? null) as string | null;
  const zone: DropZone = tData.isFolderDrop && typeof tData.getDropZone === 'function'
    ? (tData.getDropZone as () => DropZone)()
    : 'into';
  const result = folderDrop(state.folders, folderId, target, zone);
  if (result.kind === 'parent') state.moveFolderToParent(folderId, result.parentId);
  else if (result.kind === 'reorder') state.reorderFolders(result.folders);
  return true;
};

const replaceBlockMove: Handler = (drop, state) => {
  const a = drop.activeData;
  const tData = drop.targetData;
  if (!a?.isReplaceBlockSort || !tData?.isReplaceDropZone) return false;
  const from = Number(a.blockIdx);
  const to = Number(tData.insertIdx);
  if (!Number.isInteger(from) || !Number.isInteger(to) || to === from || to === from + 1) return true;
  const blocks = [...state.replaceBlocks];
  const [block] = blocks.splice(from, 1);
  if (!block) return true;
  blocks.splice(to > from ? to - 1 : to, 0, block);
  state.setReplaceBlocks(blocks);
  return true;
};

const libraryToFolder: Handler = (drop, state) => {
  if (!drop.activeData?.isLibraryPattern || !drop.targetData?.isFolderDrop) return false;
  state.moveToFolder(drop.activeId.replace(/^library-/, ''), (drop.targetData.folderId ?? null) as string | null);
  return true;
};

const libraryPattern: Handler = (drop, state) => {
  const a = drop.activeData;
  if (!a?.isLibraryPattern || typeof a.pattern !== 'string') return false;
  if (!isDropZoneId(drop.targetId)) return true;
  let nodes: RegexNode[];
  try {
    nodes = parsePattern(a.pattern).body;
  } catch {
    return true;
  }
  if (nodes.length === 0) return true;
  state.commitTreeEdit((body) => {
    const slot = parseSlotId(drop.targetId);
    if (slot?.scope === 'root') {
      const at = Math.min(slot.index, body.length);
      body.splice(at, 0, ...nodes.map(copy));
      return;
    }
    for (const n of nodes) {
      if (drop.targetId === CANVAS_ROOT || !slot) {
        body.push(copy(n));
        continue;
      }
      insertAtSlot(body, drop.targetId, copy(n));
      // The next node goes just after this one, so the pattern keeps its order.
      slot.index += 1;
      drop = { ...drop, targetId: slotIdFor(slot) };
    }
  });
  return true;
};

function slotIdFor(slot: NonNullable<ReturnType<typeof parseSlotId>>): string {
  if (slot.scope === 'children') return `insert-children-${slot.ownerId}-${slot.index}`;
  if (slot.scope === 'branch') return `insert-branch-${slot.ownerId}-${slot.branch}-${slot.index}`;
  return `insert-root-${slot.index}`;
}

const paletteDrop: Handler = (drop, state) => {
  const a = drop.activeData;
  if (!a?.isPalette) return false;
  const node = nodeForPaletteItem(a as unknown as PaletteItem);
  const body = state.regex.body;
  const cls = classTargetOf(body, drop.targetId, drop.targetData);
  if (cls) {
    state.commitTreeEdit((draft) => appendInto(draft, cls, node));
    return true;
  }
  const inClass = insideClass(body, drop.targetId, drop.targetData);
  const placed = inClass ? node : wrapForOutside(node);
  state.commitTreeEdit((draft) => {
    if (isDropZoneId(drop.targetId)) insertAtSlot(draft, drop.targetId, copy(placed));
    else appendInto(draft, typeof drop.targetData?.nodeId === 'string' ? drop.targetData.nodeId : null, copy(placed));
  });
  state.selectInPlace(selectable(placed, node));
  return true;
};

function isMarked(data: DragData): boolean {
  return Boolean(data?.isPalette || data?.isLibraryPattern || data?.isFolderSort || data?.isReplaceBlockSort);
}

const blockOntoClass: Handler = (drop, state) => {
  if (isMarked(drop.activeData)) return false;
  const body = state.regex.body;
  const cls = classTargetOf(body, drop.targetId, drop.targetData);
  if (!cls || cls === drop.activeId || !findNode(body, drop.activeId)) return false;
  state.commitTreeEdit((draft) => {
    // A class dropped into a class inside itself would vanish with it.
    const moved = findNode(draft, drop.activeId)?.node;
    if (moved && findNode([moved], cls)) return;
    const node = takeOut(draft, drop.activeId);
    if (node) appendInto(draft, cls, node);
  });
  return true;
};

const blockOntoSlot: Handler = (drop, state) => {
  if (isMarked(drop.activeData) || !isDropZoneId(drop.targetId)) return false;
  const body = state.regex.body;
  if (!findNode(body, drop.activeId)) return false;
  const inClass = insideClass(body, drop.targetId, drop.targetData);
  state.commitTreeEdit((draft) => {
    const old = findNode(draft, drop.activeId)!;
    const slot = parseSlotId(drop.targetId);
    const ownerId = slot && slot.scope !== 'root' ? slot.ownerId : null;
    const slotInsideMoved = ownerId !== null && (ownerId === old.node.id || findNode([old.node], ownerId) !== null);
    let targetId = drop.targetId;
    if (slot && !slotInsideMoved) {
      const place = slotList(draft, drop.targetId);
      // Moving later in the same list: the list shrinks by the node taken out.
      if (place && place.list === old.list && place.index > old.index) targetId = slotIdFor({ ...slot, index: slot.index - 1 });
    }
    if (slot && !slotInsideMoved) {
      // Dropped back on its own place: leave the draft untouched so no step is recorded.
      const place = slotList(draft, drop.targetId);
      const wraps = !inClass && (old.node.type === 'range' || old.node.type === 'posix');
      if (place && place.list === old.list && (place.index === old.index || place.index === old.index + 1) && !wraps) return;
    }
    const node = takeOut(draft, drop.activeId);
    if (!node) return;
    const placed = inClass ? node : wrapForOutside(node);
    if (slotInsideMoved) draft.push(placed);
    else insertAtSlot(draft, targetId, placed);
  });
  return true;
};

const blockOntoBlock: Handler = (drop, state) => {
  if (drop.activeId === drop.targetId) return false;
  const body = state.regex.body;
  if (!findNode(body, drop.activeId)) return false;
  state.commitTreeEdit((draft) => {
    const from = findNode(draft, drop.activeId);
    const to = findNode(draft, drop.targetId);
    if (!from) return;
    if (to && from.list === to.list) {
      const [moved] = from.list.splice(from.index, 1);
      from.list.splice(to.index, 0, moved);
      forEachAncestor(draft, moved.id, (a) => {
        if (a.originalText !== null) a.originalText = null;
      });
      return;
    }
    if (to && findNode([from.node], to.node.id)) return;
    const node = takeOut(draft, drop.activeId);
    if (!node) return;
    const target = to ? findNode(draft, drop.targetId) : null;
    if (target) {
      target.list.splice(target.index + 1, 0, node);
      forEachAncestor(draft, node.id, (a) => {
        if (a.originalText !== null) a.originalText = null;
      });
    } else {
      draft.push(node);
    }
  });
  return true;
};

const CHAIN: Handler[] = [
  folderMove, replaceBlockMove, libraryToFolder, libraryPattern, paletteDrop, blockOntoClass, blockOntoSlot, blockOntoBlock,
];

/** Runs the chain for one drop; the first handler that claims it ends it. */
export function handleDrop(drop: DropEvent, state: InterfaceState): void {
  for (const handler of CHAIN) {
    if (handler(drop, state)) return;
  }
}
