// Handing the focus on. A control that is removed, hidden or disabled while
// it has the focus drops it to the page body: the next Tab starts again at
// the top of the window, and the window's node keys take Backspace and
// Delete there. Whatever takes a focused control away first gives the focus
// to the control the user would look for next.

/**
 * Gives the focus to the first of `next` that takes it, when the focus is in
 * `leaving` (the control or region about to go) or has already fallen to the
 * page body. A focus anywhere else is where the user put it, and stays.
 * Returns whether one of `next` took it.
 */
export function passFocus(leaving: Element | null | undefined, ...next: (Element | null | undefined)[]): boolean {
  const active = document.activeElement;
  const held = active === null || active === document.body || (leaving != null && leaving.contains(active));
  if (!held) return false;
  for (const el of next) {
    if (!(el instanceof HTMLElement) || !el.isConnected) continue;
    el.focus({ preventScroll: true });
    if (document.activeElement === el) return true;
  }
  return false;
}

/**
 * Where an element stood, so that the focus can go back to it after the
 * interface was drawn anew (a change of language rebuilds every element):
 * its nearest id, its own or an ancestor's, and the steps from there down to
 * it, each the position among the siblings of the same tag. Counting only
 * those keeps the steps true while other kinds of element come and go
 * beside them (the drag-and-drop helpers are added a moment after the rest).
 */
export interface FocusMark {
  element: Element;
  anchorId: string | null;
  steps: { tag: string; index: number }[];
}

function sameTag(parent: Element, tag: string): Element[] {
  return [...parent.children].filter((child) => child.tagName === tag);
}

/** The mark of the focused element, or null when the focus is on the page itself. */
export function focusMark(el: Element | null): FocusMark | null {
  if (!el || el === document.body || el === document.documentElement || !el.isConnected) return null;
  const steps: FocusMark['steps'] = [];
  let at: Element = el;
  while (at.id === '' && at.parentElement && at !== document.body) {
    steps.unshift({ tag: at.tagName, index: sameTag(at.parentElement, at.tagName).indexOf(at) });
    at = at.parentElement;
  }
  return { element: el, anchorId: at.id === '' ? null : at.id, steps };
}

/**
 * The marked element, or the element that now stands where it stood when it
 * was drawn anew; null when there is none.
 */
export function findMarked(mark: FocusMark): HTMLElement | null {
  if (mark.element.isConnected) return mark.element instanceof HTMLElement ? mark.element : null;
  let at: Element | null | undefined = mark.anchorId === null ? document.body : document.getElementById(mark.anchorId);
  for (const { tag, index } of mark.steps) at = at ? sameTag(at, tag)[index] : null;
  return at instanceof HTMLElement ? at : null;
}
