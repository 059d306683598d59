// Finding the canvas and the elements that draw a node: its block on the
// canvas, its token in the coloured pattern, its row in the breakdown all
// carry the node's id.
import { useEffect, useRef, type FocusEvent, type RefObject } from 'react';

/** The canvas element, which holds the diagram's keys. */
export function canvasElement(): HTMLElement | null {
  return document.querySelector<HTMLElement>('[data-railroad-canvas]');
}

/** A selector for every element that draws the node. */
export function nodeSelector(id: string): string {
  const escaped = typeof CSS !== 'undefined' && CSS.escape ? CSS.escape(id) : id.replace(/["\\]/g, '\\$&');
  return `[data-node-id="${escaped}"]`;
}

/** The node's block on the canvas. */
export function canvasBlock(id: string): HTMLElement | null {
  return document.querySelector<HTMLElement>(`.railroad-canvas ${nodeSelector(id)}`);
}

/** The node's block on the canvas, or else the first element anywhere that draws it. */
export function nodeElement(id: string): HTMLElement | null {
  return canvasBlock(id) ?? document.querySelector<HTMLElement>(nodeSelector(id));
}

/**
 * Gives the focus back to the node's block when a popover over the node (its
 * menu, its inline editor) goes away with the focus in it. Taking the popover
 * away takes the focus with it without a blur, while a press elsewhere blurs
 * it first and leaves it where it went. `nodeId` is null while the popover is
 * closed; the block is that of the last node it showed. Returns the focus
 * handlers for the popover's element.
 */
export function useFocusBackToBlock(nodeId: string | null, popover: RefObject<HTMLElement>) {
  const focused = useRef(false);
  const last = useRef(nodeId);
  last.current = nodeId ?? last.current;
  const open = nodeId !== null;
  useEffect(() => {
    if (!open) return;
    return () => {
      if (!focused.current) return;
      focused.current = false;
      if (document.activeElement && document.activeElement !== document.body) return;
      if (last.current) canvasBlock(last.current)?.focus({ preventScroll: true });
    };
  }, [open]);
  return {
    onFocus: () => {
      focused.current = true;
    },
    onBlur: (event: FocusEvent) => {
      focused.current = popover.current?.contains(event.relatedTarget as Node | null) ?? false;
    },
  };
}
