// Keeps the views in step: when a node is hovered or selected anywhere, every
// element drawing it is scrolled into view, except in the scroll container
// the pointer is over (the view being hovered must stay still).
import { useEffect } from 'react';
import { isQuantifierId } from '../model/tree';
import { nodeSelector } from './nodeElements';
import { useInterfaceStore } from '../state/store';

let pointer: { x: number; y: number } | null = null;

function scrollContainerOf(el: Element | null): Element | null {
  for (let cur = el?.parentElement ?? null; cur; cur = cur.parentElement) {
    const style = getComputedStyle(cur);
    if (/(auto|scroll)/.test(style.overflow + style.overflowX + style.overflowY)) return cur;
  }
  return null;
}

export function scrollNodeIntoView(id: string): void {
  const under = pointer && typeof document.elementFromPoint === 'function' ? document.elementFromPoint(pointer.x, pointer.y) : null;
  const hoveredContainer = under ? scrollContainerOf(under) : null;
  document.querySelectorAll(nodeSelector(id)).forEach((el) => {
    if (hoveredContainer && scrollContainerOf(el) === hoveredContainer) return;
    if (typeof (el as HTMLElement).scrollIntoView === 'function') {
      (el as HTMLElement).scrollIntoView({ behavior: 'smooth', block: 'nearest', inline: 'nearest' });
    }
  });
}

export function useScrollIntoView(): void {
  useEffect(() => {
    const onMove = (e: PointerEvent) => {
      pointer = { x: e.clientX, y: e.clientY };
    };
    document.addEventListener('pointermove', onMove, { passive: true });
    const unsubscribe = useInterfaceStore.subscribe((state, prev) => {
      if (state.hoveredNodeId !== prev.hoveredNodeId && state.hoveredNodeId && !isQuantifierId(state.hoveredNodeId)) {
        scrollNodeIntoView(state.hoveredNodeId);
      }
      if (state.selectedId !== prev.selectedId && state.selectedId) scrollNodeIntoView(state.selectedId);
    });
    return () => {
      document.removeEventListener('pointermove', onMove);
      unsubscribe();
    };
  }, []);
}
