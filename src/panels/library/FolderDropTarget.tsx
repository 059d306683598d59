// A folder row (or the "All Patterns" row, the library's top level) as a drop
// target of the window's drag-and-drop context, so a saved pattern dragged
// from its card can be filed there. The drop itself is handled by the
// window's drop chain; the row only says which folder it is and, for a
// dragged folder, where on the row the pointer is.
import { useDroppable } from '@dnd-kit/core';
import { useCallback, useRef, type ReactElement } from 'react';
import { dragPointerY } from '../../canvas/dnd/dragState';
import { dropZoneAt, type DropZone } from '../../library/folders';

export function folderDropId(folderId: string | null): string {
  return `folder-drop-${folderId ?? 'root'}`;
}

/** Top quarter before, bottom quarter after, else into; into when the pointer is unknown. */
export function zoneOfRow(row: Element | null, pointerY: number | null): DropZone {
  if (!row || pointerY === null) return 'into';
  const rect = row.getBoundingClientRect();
  if (!rect.height) return 'into';
  return dropZoneAt((pointerY - rect.top) / rect.height);
}

export function FolderDropTarget({
  folderId,
  children,
}: {
  folderId: string | null;
  /** `mark`: where a drop would land while something droppable is over the row; `dragged`: this row's folder is being dragged. */
  children(ref: (el: HTMLElement | null) => void, mark: DropZone | null, dragged: boolean): ReactElement;
}) {
  const row = useRef<HTMLElement | null>(null);
  const { setNodeRef, isOver, active } = useDroppable({
    id: folderDropId(folderId),
    data: { isFolderDrop: true, folderId, getDropZone: () => zoneOfRow(row.current, dragPointerY()) },
  });
  const ref = useCallback(
    (el: HTMLElement | null) => {
      row.current = el;
      setNodeRef(el);
    },
    [setNodeRef],
  );
  const data = active?.data.current;
  let mark: DropZone | null = null;
  if (isOver && data?.isLibraryPattern) mark = 'into';
  else if (isOver && data?.isFolderSort && data.folderId !== folderId) mark = zoneOfRow(row.current, dragPointerY());
  return children(ref, mark, Boolean(data?.isFolderSort && data.folderId === folderId));
}
