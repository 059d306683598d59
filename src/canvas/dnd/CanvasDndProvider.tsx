// The window's one drag-and-drop context: a pointer sensor that starts after
// 5 px of movement and never inside an element marked data-no-dnd, the
// closest-centre rule, the drag preview and the drop handler chain.
import {
  closestCenter, DndContext, DragOverlay, PointerSensor, useSensor, useSensors,
  type Active, type CollisionDetection, type DndContextProps, type DragEndEvent, type DragStartEvent, type Modifier,
} from '@dnd-kit/core';
import { getEventCoordinates } from '@dnd-kit/utilities';
import { useEffect, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { findNode } from '../../model/tree';
import type { RegexNode } from '../../model/types';
import { nodeForPaletteItem, type PaletteItem } from '../../palette/paletteItems';
import { useInterfaceStore } from '../../state/store';
import { FolderIcon } from '../icons';
import { blockKindOf, pillLabel } from '../nodeInfo';
import { handleDrop } from './dropHandlers';
import { DragActiveContext, setDragPointerY } from './dragState';

/** A press inside an element carrying data-no-dnd never starts a drag. */
export function pressMayDrag(target: EventTarget | null): boolean {
  const el = target instanceof Element ? target : null;
  return !el?.closest('[data-no-dnd]');
}

export class GuardedPointerSensor extends PointerSensor {
  static activators = [
    {
      eventName: 'onPointerDown' as const,
      handler: ({ nativeEvent }: ReactPointerEvent) => pressMayDrag(nativeEvent.target),
    },
  ];
}

/**
 * The closest-centre rule among the targets the dragged thing can land on: a
 * replacement pill only among the replacement insert zones, anything else
 * never on them, so a pill dragged near the canvas still finds its row.
 */
export const closestFittingCenter: CollisionDetection = (args) => {
  const replacing = Boolean(args.active.data.current?.isReplaceBlockSort);
  const droppableContainers = args.droppableContainers.filter(
    (c) => Boolean(c.data.current?.isReplaceDropZone) === replacing,
  );
  return closestCenter({ ...args, droppableContainers });
};

/**
 * Keeps the dragged preview's centre under the pointer. The drop target is
 * the one nearest that centre, and the preview starts where the grabbed item
 * was: a palette item grabbed in the middle of its row put a small pill's
 * centre far to the left of the pointer, and a drop aimed with the pointer
 * landed a block off.
 */
export const centreOnPointer: Modifier = ({ activatorEvent, draggingNodeRect, transform }) => {
  const pointer = activatorEvent ? getEventCoordinates(activatorEvent) : null;
  if (!pointer || !draggingNodeRect) return transform;
  return {
    ...transform,
    x: transform.x + pointer.x - draggingNodeRect.left - draggingNodeRect.width / 2,
    y: transform.y + pointer.y - draggingNodeRect.top - draggingNodeRect.height / 2,
  };
};

const POINTER_CENTRED = [centreOnPointer];

type Preview =
  | { kind: 'node'; node: RegexNode }
  | { kind: 'replace'; label: string }
  | { kind: 'pattern'; text: string }
  | { kind: 'folder'; name: string }
  | null;

function previewFor(active: Active): Preview {
  const data = active.data.current as Record<string, unknown> | undefined;
  if (data?.isPalette) return { kind: 'node', node: nodeForPaletteItem(data as unknown as PaletteItem) };
  if (data?.isReplaceBlockSort) return { kind: 'replace', label: String(data.label ?? '') };
  if (data?.isLibraryPattern) return { kind: 'pattern', text: String(data.pattern ?? '') };
  if (data?.isFolderSort) {
    const name = useInterfaceStore.getState().folders.find((f) => f.id === data.folderId)?.name;
    return { kind: 'folder', name: name || 'Folder' };
  }
  const node = findNode(useInterfaceStore.getState().regex.body, String(active.id))?.node;
  return node ? { kind: 'node', node } : null;
}

function PreviewPill({ preview }: { preview: Preview }) {
  if (!preview) return null;
  if (preview.kind === 'pattern') {
    const text = preview.text.length > 40 ? preview.text.slice(0, 37) + '...' : preview.text;
    return <div className="drag-preview drag-preview-pattern">/{text}/</div>;
  }
  if (preview.kind === 'replace') return <div className="drag-preview block-pill block-pill-plain">{preview.label}</div>;
  if (preview.kind === 'folder') {
    return (
      <div className="drag-preview drag-preview-folder">
        <FolderIcon />
        <span>{preview.name}</span>
      </div>
    );
  }
  const kind = blockKindOf(preview.node);
  return (
    <div className="drag-preview pill-block" data-node-kind={kind}>
      <span className="pill-label">{pillLabel(preview.node, 'descriptive') || preview.node.type}</span>
    </div>
  );
}

/** What a screen reader is told of a dragged item: its label, the pattern, the folder's name or the block's. */
function spokenItem(active: Active): string {
  const data = active.data.current as Record<string, unknown> | undefined;
  if (typeof data?.label === 'string' && data.label !== '') return data.label;
  const preview = previewFor(active);
  if (preview?.kind === 'pattern') return preview.text;
  if (preview?.kind === 'folder') return preview.name;
  if (preview?.kind === 'node') return pillLabel(preview.node, 'descriptive') || preview.node.type;
  return '';
}

// What the drag-and-drop context tells assistive technology, in the
// interface's language and with the items' labels rather than their
// internal ids. Drags are made with the pointer, and the instructions say so.
const ACCESSIBILITY: NonNullable<DndContextProps['accessibility']> = {
  get screenReaderInstructions() {
    return { draggable: t('ui.dnd.instructions') };
  },
  announcements: {
    onDragStart: ({ active }) => t('ui.dnd.pickedUp', { item: spokenItem(active) }),
    onDragOver: () => undefined,
    onDragEnd: ({ active, over }) => (over ? t('ui.dnd.dropped', { item: spokenItem(active) }) : t('ui.dnd.cancelled', { item: spokenItem(active) })),
    onDragCancel: ({ active }) => t('ui.dnd.cancelled', { item: spokenItem(active) }),
  },
};

export function CanvasDndProvider({ children }: { children: ReactNode }) {
  const sensors = useSensors(useSensor(GuardedPointerSensor, { activationConstraint: { distance: 5 } }));
  const [preview, setPreview] = useState<Preview>(null);
  const active = preview !== null;

  useEffect(() => {
    if (!active) return;
    const onMove = (e: PointerEvent) => setDragPointerY(e.clientY);
    window.addEventListener('pointermove', onMove);
    return () => {
      window.removeEventListener('pointermove', onMove);
      setDragPointerY(null);
    };
  }, [active]);

  function onDragStart(event: DragStartEvent) {
    setPreview(previewFor(event.active) ?? { kind: 'pattern', text: '' });
  }

  function onDragEnd(event: DragEndEvent) {
    setPreview(null);
    if (!event.over) return;
    handleDrop(
      {
        targetId: String(event.over.id),
        activeId: String(event.active.id),
        activeData: event.active.data.current as Record<string, unknown> | undefined,
        targetData: event.over.data.current as Record<string, unknown> | undefined,
      },
      useInterfaceStore.getState(),
    );
  }

  return (
    <DndContext sensors={sensors} collisionDetection={closestFittingCenter} modifiers={POINTER_CENTRED} accessibility={ACCESSIBILITY}
      onDragStart={onDragStart} onDragEnd={onDragEnd} onDragCancel={() => setPreview(null)}>
      <DragActiveContext.Provider value={active}>{children}</DragActiveContext.Provider>
      <DragOverlay dropAnimation={null}>{preview ? <PreviewPill preview={preview} /> : null}</DragOverlay>
    </DndContext>
  );
}
