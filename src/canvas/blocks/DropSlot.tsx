// A place between blocks where a dragged item can land.
import { useDroppable } from '@dnd-kit/core';

export type SlotVariant = 'normal' | 'ghost' | 'compact' | 'empty';

export function DropSlot({ id, variant = 'normal' }: { id: string; variant?: SlotVariant }) {
  const { setNodeRef, isOver } = useDroppable({ id, data: { isDropZone: true } });
  return (
    <div
      ref={setNodeRef}
      className={`drop-slot drop-slot-${variant}${isOver ? ' is-over' : ''}`}
      data-slot-id={id}
      aria-hidden="true"
    >
      {variant !== 'ghost' && variant !== 'empty' && <span className="drop-slot-rail" />}
    </div>
  );
}
