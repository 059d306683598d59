// The window-wide keys the frame owns. Digits are read by key position
// (event.code) so that Ctrl+1…8 work on layouts whose digit row is shifted.
// The node keys (duplicate, copy, paste, context menu, delete) belong to the
// canvas and sit at their places in this chain.
import { handleNodeKey, handleNodeModKey } from '../canvas/nodeKeys';
import { modalOpen } from '../settings/Modal';
import { runMenuAction } from './menuActions';
import { panelIds } from './panels';
import type { InterfaceState } from '../state/store';

function inField(target: EventTarget | null): boolean {
  const el = target instanceof Element ? target : null;
  if (!el) return false;
  const tag = el.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA';
}

/** Handles one keydown; true when the key was claimed. */
export function handleWindowKey(event: KeyboardEvent, shell: InterfaceState): boolean {
  const mod = event.metaKey || event.ctrlKey;
  if (!mod) return handleNodeKey(event, shell);
  const field = inField(event.target) || inField(document.activeElement);
  // An open modal dialog holds the keyboard: undo, redo and the focus and
  // panel keys leave the pattern and the panels behind it as they are.
  const modal = modalOpen();
  const held = field || modal;
  const key = event.key.toLowerCase();

  if ((key === 'z' && !event.shiftKey) || key === 'y' || (key === 'z' && event.shiftKey)) {
    if (held) return true;
    event.preventDefault();
    if (key === 'z' && !event.shiftKey) shell.performUndo();
    else shell.performRedo();
    return true;
  }
  if (key === 'a') {
    if (!field) event.preventDefault();
    return true;
  }
  if (key === 'k') {
    event.preventDefault();
    if (modal) return true;
    const input = document.querySelector<HTMLTextAreaElement>('.regex-textarea');
    input?.focus();
    input?.select();
    return true;
  }
  if (!event.altKey && handleNodeModKey(event, shell)) return true;
  if (event.shiftKey || event.altKey) return handleNodeKey(event, shell);

  const digit = /^Digit([0-9])$/.exec(event.code)?.[1] ?? /^[0-9]$/.exec(event.key)?.[0];
  if (digit !== undefined) {
    const n = Number(digit);
    if (n > 8) return false;
    // Claimed in a field too: the key does nothing there, and the menu bar's
    // accelerator must not switch panels under the typing hands.
    event.preventDefault();
    if (held) return true;
    if (n === 0) shell.setActivePanel(null);
    else shell.toggleActivePanel(panelIds[n - 1]);
    return true;
  }
  if (event.key === ',') {
    event.preventDefault();
    // The menu item's own action, with its rule for an open dialog.
    if (!field) runMenuAction('settings', shell);
    return true;
  }
  return handleNodeKey(event, shell);
}

const interactive = 'button, input, select, textarea, [role="button"], [role="tab"]';

/** A press that should move the window: primary button, top 40 px, not on a control. */
export function startsWindowDrag(event: { button: number; clientY: number; target: EventTarget | null }): boolean {
  if (event.button !== 0 || event.clientY > 40) return false;
  const el = event.target instanceof Element ? event.target : null;
  return !el?.closest(interactive);
}

// How long after Ctrl+Z or Ctrl+Y an undo counts as that key's.
const KEY_UNDO_MS = 2000;

/**
 * WebKit keeps one undo history for the whole page: once a field's own
 * edits are undone, the next Ctrl+Z undoes an edit of another field, moving
 * the focus there (into the pattern field, whose redo then doubles the
 * pattern). An undo or redo is kept to the field that had the focus when it
 * was asked for. Returns the function that stops the guard.
 */
export function keepUndoInItsField(): () => void {
  let asked: Element | null = null;
  let askedAt = 0;
  const onKey = (event: KeyboardEvent) => {
    const key = event.key.toLowerCase();
    if (!(event.ctrlKey || event.metaKey) || (key !== 'z' && key !== 'y')) return;
    asked = document.activeElement;
    askedAt = performance.now();
  };
  const onBeforeInput = (event: InputEvent) => {
    if (event.inputType !== 'historyUndo' && event.inputType !== 'historyRedo') return;
    // The key's undo follows it within moments (WebKit runs it as a command
    // of its own after the key); one asked for later, from the Edit menu,
    // is not the key's and goes where the page's history says.
    if (asked !== null && performance.now() - askedAt < KEY_UNDO_MS && event.target !== asked) event.preventDefault();
  };
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('beforeinput', onBeforeInput, true);
  return () => {
    window.removeEventListener('keydown', onKey, true);
    window.removeEventListener('beforeinput', onBeforeInput, true);
  };
}