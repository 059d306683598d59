// Canvas-wide actions shared by the toolbar, the canvas keys and the node keys.
import { findNode } from '../model/tree';
import type { InterfaceState } from '../state/store';
import { canvasElement } from './nodeElements';
import { isUnwrappable } from './nodeInfo';

export const ZOOM_STEPS = [0.5, 0.6, 0.75, 0.85, 1, 1.15, 1.3, 1.5, 1.75, 2] as const;
export const ZOOM_RESET = 4;

export type ZoomOp = 'in' | 'out' | 'reset';

export function nextZoom(index: number, op: ZoomOp): number {
  if (op === 'in') return Math.min(index + 1, ZOOM_STEPS.length - 1);
  if (op === 'out') return Math.max(index - 1, 0);
  return ZOOM_RESET;
}

/** Library filters that clear all resets; the library owns them and may not be in the store yet. */
interface LibraryFilters {
  setLibrarySearch?(text: string): void;
  clearFlavors?(): void;
  setSelectedFolder?(id: string | null): void;
  setSelectedTag?(tag: string | null): void;
}

/** Empties the pattern (one undoable edit) and everything that belonged to it. */
export function clearAll(state: InterfaceState): void {
  state.replaceBody([]);
  state.clearSelection();
  state.clearAiMessages();
  const lib = state as unknown as LibraryFilters;
  lib.setLibrarySearch?.('');
  lib.clearFlavors?.();
  lib.setSelectedFolder?.(null);
  lib.setSelectedTag?.(null);
  state.setTestText('');
  state.setReplacePattern('');
  state.setReplaceBlocks([]);
}

/** Delete on a selected node: containers give up their children, others go. */
export function deleteSelected(state: InterfaceState, id: string, removeWhole = false): void {
  const node = findNode(state.regex.body, id)?.node;
  if (!node) return;
  // A block that holds the focus hands it to the canvas before it goes, so
  // that the arrows go on working instead of the focus falling to the page.
  const canvas = canvasElement();
  const focused = document.activeElement;
  if (canvas && focused !== canvas && canvas.contains(focused)) canvas.focus({ preventScroll: true });
  if (isUnwrappable(node) && !removeWhole) state.unwrapNode(id);
  else state.removeNode(id);
}
