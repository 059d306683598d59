// Window-wide keys that act on the selected node: duplicate, copy, paste,
// the context menu and delete. The node clipboard is the page's own (not
// the system clipboard), so copying text in a field, or text selected
// elsewhere in the page, never touches it.
import { copyWithFreshIds, findNode } from '../model/tree';
import type { RegexNode } from '../model/types';
import { modalOpen } from '../settings/Modal';
import type { InterfaceState } from '../state/store';
import { deleteSelected } from './canvasActions';
import { nodeElement } from './nodeElements';

let nodeClipboard: RegexNode | null = null;

export function nodeClipboardContents(): RegexNode | null {
  return nodeClipboard;
}

export function resetNodeClipboard(): void {
  nodeClipboard = null;
}

/**
 * Controls that take keys themselves: fields, selects, editable text, and the
 * spin buttons and sliders made of plain elements, where Backspace is how one
 * retypes a number, not a wish to delete the selected node.
 */
const OWN_KEYS = 'input, textarea, select, [contenteditable]:not([contenteditable="false"]), [role="spinbutton"], [role="slider"]';

/**
 * Whether the keys belong to something other than the canvas: a control with
 * the focus that takes keys itself, or an open modal dialog, which holds the
 * keyboard while the pattern behind it must not change.
 */
function keysHeldElsewhere(): boolean {
  const el = document.activeElement;
  if (el instanceof Element && el.closest(OWN_KEYS)) return true;
  return modalOpen();
}

/** Text selected in the page outside the canvas, which mod+C copies as text. */
function textSelectedOutsideCanvas(): boolean {
  const selection = window.getSelection();
  if (!selection || selection.isCollapsed || selection.toString() === '') return false;
  return !document.activeElement?.closest('.railroad-canvas');
}

function selectedNode(state: InterfaceState): RegexNode | null {
  return state.selectedId ? findNode(state.regex.body, state.selectedId)?.node ?? null : null;
}

/** mod+D, mod+C, mod+V; true when the key is claimed (even when it does nothing). */
export function handleNodeModKey(event: KeyboardEvent, state: InterfaceState): boolean {
  const key = event.key.toLowerCase();
  if (key !== 'd' && key !== 'c' && key !== 'v') return false;
  if (keysHeldElsewhere()) return true;
  if (key === 'c' && textSelectedOutsideCanvas()) return true;
  if (key === 'd') {
    const node = selectedNode(state);
    if (!node) return true;
    event.preventDefault();
    const copy = copyWithFreshIds(node);
    state.insertNodeAfter(node.id, copy);
    state.select(copy.id);
    return true;
  }
  if (key === 'c') {
    const node = selectedNode(state);
    if (!node) return true;
    event.preventDefault();
    nodeClipboard = JSON.parse(JSON.stringify(node)) as RegexNode;
    return true;
  }
  if (!nodeClipboard) return true;
  event.preventDefault();
  const copy = copyWithFreshIds(nodeClipboard);
  const node = selectedNode(state);
  if (node) state.insertNodeAfter(node.id, copy);
  else state.appendNode(copy);
  state.select(copy.id);
  return true;
}

/** The context-menu key, Shift+F10, Delete and Backspace with a selected node. */
export function handleNodeKey(event: KeyboardEvent, state: InterfaceState): boolean {
  const menuKey = event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
  const deleteKey = event.key === 'Delete' || event.key === 'Backspace';
  if ((!menuKey && !deleteKey) || state.selectedId === null) return false;
  if (keysHeldElsewhere()) return true;
  if (menuKey) {
    const id = state.selectedId;
    const el = nodeElement(id);
    if (!el) return true;
    event.preventDefault();
    const r = el.getBoundingClientRect();
    state.openContextMenu(id, r.left + r.width / 2, r.bottom + 4);
    return true;
  }
  event.preventDefault();
  deleteSelected(state, state.selectedId, event.shiftKey);
  state.clearSelection();
  return true;
}
