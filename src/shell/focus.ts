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
