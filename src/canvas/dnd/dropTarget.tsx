// Drop targets that join the drag context only while a drag runs. A canvas
// of a few hundred nodes has twice as many targets (every block and every
// slot between blocks); registered up front, each would cost a reducer step
// and a context update when it mounts and again when it goes, though dnd-kit
// only measures and hit-tests them during a drag. Registered when the drag
// starts, they cost nothing while the user edits, and the element stays the
// same one throughout, so nothing on the page moves or loses the focus.
import { useDroppable } from '@dnd-kit/core';
import { useLayoutEffect, useRef, useState, type MutableRefObject, type ReactNode } from 'react';
import { useDragActive } from './dragState';

type Data = Record<string, unknown>;

function Registration({ id, data, element, onOver }: {
  id: string;
  data: Data;
  element: MutableRefObject<HTMLElement | null>;
  onOver: (over: boolean) => void;
}) {
  const { setNodeRef, isOver } = useDroppable({ id, data });
  // The element is the owner's and is in the page by the time layout effects
  // run; dnd-kit's own passive effect registers the target after this.
  useLayoutEffect(() => setNodeRef(element.current), [setNodeRef, element]);
  useLayoutEffect(() => {
    onOver(isOver);
    return () => onOver(false);
  }, [isOver, onOver]);
  return null;
}

export interface DropTarget {
  /** Give this to the element that is the target. */
  ref: MutableRefObject<HTMLElement | null>;
  /** Whether a dragged item is over the target now. */
  isOver: boolean;
  /** Render this beside the element (it draws nothing). */
  registration: ReactNode;
}

export function useDropTargetWhileDragging(id: string, data: Data): DropTarget {
  const dragging = useDragActive();
  const ref = useRef<HTMLElement | null>(null);
  const [over, setOver] = useState(false);
  return {
    ref,
    isOver: dragging && over,
    registration: dragging ? <Registration id={id} data={data} element={ref} onOver={setOver} /> : null,
  };
}
