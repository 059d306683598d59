// What is being dragged right now, for the parts of the page that change
// while a drag runs (class runs open up; the library's folder rows read the
// pointer's height to choose before / into / after).
import { createContext, useContext } from 'react';

export const DragActiveContext = createContext(false);

export function useDragActive(): boolean {
  return useContext(DragActiveContext);
}

let pointerY: number | null = null;

/** The pointer's vertical window position during a drag, else null. */
export function dragPointerY(): number | null {
  return pointerY;
}

export function setDragPointerY(y: number | null): void {
  pointerY = y;
}
