// What a block reads besides its node: its own marks (selected, hovered, its
// quantifier badge hovered) and the canvas's look (annotations shown, label
// mode).
//
// A large pattern has hundreds of blocks. Were each to select from the store
// itself, each would subscribe to it as it mounts and run its selector on
// every change of the store, typing in the test text included. Instead one
// subscription tells the few blocks whose marks changed, by id, and the look
// comes down from the canvas, which reads it from the store once.
import { createContext, useCallback, useContext, useSyncExternalStore } from 'react';
import { quantifiedNodeId, quantifierId } from '../../model/tree';
import { useInterfaceStore, type InterfaceState } from '../../state/store';
import type { LabelMode } from '../nodeInfo';

export interface CanvasLook {
  showAnnotations: boolean;
  labelMode: LabelMode;
}

export const CanvasLookContext = createContext<CanvasLook>({ showAnnotations: false, labelMode: 'descriptive' });

export function useCanvasLook(): CanvasLook {
  return useContext(CanvasLookContext);
}

export interface BlockMarks {
  selected: boolean;
  hovered: boolean;
  badgeHovered: boolean;
}

const SELECTED = 1;
const HOVERED = 2;
const BADGE_HOVERED = 4;

type Marked = Pick<InterfaceState, 'selectedId' | 'hoveredNodeId'>;

function marksOf(id: string, state: Marked): number {
  const hovered = state.hoveredNodeId;
  return (state.selectedId === id ? SELECTED : 0)
    | (hovered === id ? HOVERED : 0)
    | (hovered === quantifierId(id) ? BADGE_HOVERED : 0);
}

/** The block a hovered id belongs to: a badge's id stands for its block. */
function ownerOf(hovered: string | null): string | null {
  return hovered === null ? null : quantifiedNodeId(hovered);
}

const listeners = new Map<string, Set<() => void>>();
let unsubscribeStore: (() => void) | null = null;

function tell(id: string | null): void {
  if (id === null) return;
  const set = listeners.get(id);
  if (set) for (const listener of set) listener();
}

function watchStore(): void {
  unsubscribeStore = useInterfaceStore.subscribe((state, before) => {
    if (state.selectedId === before.selectedId && state.hoveredNodeId === before.hoveredNodeId) return;
    const changed = new Set([before.selectedId, state.selectedId, ownerOf(before.hoveredNodeId), ownerOf(state.hoveredNodeId)]);
    for (const id of changed) tell(id);
  });
}

function subscribe(id: string, listener: () => void): () => void {
  if (unsubscribeStore === null) watchStore();
  let set = listeners.get(id);
  if (!set) {
    set = new Set();
    listeners.set(id, set);
  }
  set.add(listener);
  return () => {
    set.delete(listener);
    if (set.size > 0) return;
    listeners.delete(id);
    if (listeners.size === 0 && unsubscribeStore !== null) {
      unsubscribeStore();
      unsubscribeStore = null;
    }
  };
}

/** The block's own marks; the block draws again only when one of them changes. */
export function useBlockMarks(id: string): BlockMarks {
  const subscribeToId = useCallback((listener: () => void) => subscribe(id, listener), [id]);
  const marks = useSyncExternalStore(subscribeToId, () => marksOf(id, useInterfaceStore.getState()));
  return {
    selected: (marks & SELECTED) !== 0,
    hovered: (marks & HOVERED) !== 0,
    badgeHovered: (marks & BADGE_HOVERED) !== 0,
  };
}
