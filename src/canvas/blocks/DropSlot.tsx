// A place between blocks where a dragged item can land.
import { memo } from 'react';
import { useDropTargetWhileDragging } from '../dnd/dropTarget';

export type SlotVariant = 'normal' | 'ghost' | 'compact' | 'empty';

const SLOT_DATA = { isDropZone: true };

export const DropSlot = memo(function DropSlot({ id, variant = 'normal' }: { id: string; variant?: SlotVariant }) {
  const target = useDropTargetWhileDragging(id, SLOT_DATA);
  // The registration comes after the slot, not inside it: most slots mount
  // when a drag starts, in the same commit as their registration, and React
  // gives an element its ref only after the layout effects of its children,
  // so one inside would register no element and never be hit.
  return (
    <>
      <div
        ref={target.ref as React.RefObject<HTMLDivElement>}
        className={`drop-slot drop-slot-${variant}${target.isOver ? ' is-over' : ''}`}
        data-slot-id={id}
        aria-hidden="true"
      />
      {target.registration}
    </>
  );
});
