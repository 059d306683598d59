// A modal dialog: an HTML dialog element opened as modal, closed by Escape
// and by a click on the backdrop, with Tab and Shift-Tab kept inside the
// card, giving the focus back on closing. While one is open the body
// carries the class `modal-open`.
import { useEffect, useRef, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { canvasElement } from '../canvas/nodeElements';
import { findMarked, focusMark, passFocus } from '../shell/focus';

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]';

function focusables(card: HTMLElement): HTMLElement[] {
  return [...card.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) =>
      !(el as HTMLButtonElement).disabled &&
      el.tabIndex >= 0 &&
      !el.hidden &&
      !el.closest('[hidden]') &&
      (el as HTMLInputElement).type !== 'hidden',
  );
}

/** Whether a modal dialog is open: this kind, or another marked modal (the AI consent). */
export function modalOpen(): boolean {
  return document.querySelector('[aria-modal="true"]') !== null;
}

interface Props {
  /** The accessible name of the dialog. */
  label: string;
  className?: string;
  onClose(): void;
  children: ReactNode;
}

export function Modal({ label, className, onClose, children }: Props) {
  const dialog = useRef<HTMLDialogElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const el = dialog.current;
    if (!el) return;
    // Where the focus was goes back to it when the dialog closes, so that
    // keys go on reaching what the user was working in, not the page body
    // (where Backspace would delete the selected block). A change of language
    // draws the interface anew, this dialog included: the old copy finds the
    // element's new copy where it stood and gives it the focus, so the new
    // dialog remembers that one in turn. Without it, the canvas takes it.
    const before = focusMark(document.activeElement);
    try {
      if (typeof el.showModal === 'function') el.showModal();
      else el.setAttribute('open', '');
    } catch {
      el.setAttribute('open', '');
    }
    document.body.classList.add('modal-open');
    // Escape arrives as the dialog's cancel event; the page decides what closes.
    const onCancel = (event: Event) => {
      event.preventDefault();
      close.current();
    };
    el.addEventListener('cancel', onCancel);
    // The card itself takes the focus, so no control lights up before the
    // user moves; Tab then goes to the first control.
    if (card.current && !card.current.contains(document.activeElement)) card.current.focus();
    return () => {
      el.removeEventListener('cancel', onCancel);
      document.body.classList.remove('modal-open');
      try {
        if (el.open) el.close();
      } catch {
        /* already closed */
      }
      if (before) passFocus(el, findMarked(before), canvasElement());
    };
  }, []);

  function onKeyDown(event: KeyboardEvent<HTMLDialogElement>) {
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
      return;
    }
    if (event.key !== 'Tab' || !card.current) return;
    const items = focusables(card.current);
    if (items.length === 0) return;
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (!event.shiftKey && (active === last || !card.current.contains(active))) {
      event.preventDefault();
      first.focus();
    } else if (event.shiftKey && (active === first || !card.current.contains(active))) {
      event.preventDefault();
      last.focus();
    }
  }

  // The dialog element itself only shows as the backdrop around the card.
  function onClick(event: MouseEvent<HTMLDialogElement>) {
    if (event.target === dialog.current) onClose();
  }

  return (
    <dialog ref={dialog} className="modal" aria-label={label} aria-modal="true" onKeyDown={onKeyDown} onClick={onClick}>
      <div ref={card} tabIndex={-1} className={`modal-card${className ? ` ${className}` : ''}`}>
        {children}
      </div>
    </dialog>
  );
}
