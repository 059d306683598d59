// Drop-slot ids: where in the tree a dropped node goes. The owner part of
// the children and branch forms is matched greedily, so node ids that
// contain hyphens still parse.
export type SlotTarget =
  | { scope: 'root'; index: number }
  | { scope: 'children'; ownerId: string; index: number }
  | { scope: 'branch'; ownerId: string; branch: number; index: number };

export const CANVAS_ROOT = 'canvas-root';

export function slotId(target: SlotTarget): string {
  switch (target.scope) {
    case 'children': return `insert-children-${target.ownerId}-${target.index}`;
    case 'branch': return `insert-branch-${target.ownerId}-${target.branch}-${target.index}`;
    default: return `insert-root-${target.index}`;
  }
}

export function parseSlotId(id: string): SlotTarget | null {
  let m = /^insert-root-(\d+)$/.exec(id);
  if (m) return { scope: 'root', index: Number(m[1]) };
  m = /^insert-children-(.+)-(\d+)$/.exec(id);
  if (m) return { scope: 'children', ownerId: m[1], index: Number(m[2]) };
  m = /^insert-branch-(.+)-(\d+)-(\d+)$/.exec(id);
  if (m) return { scope: 'branch', ownerId: m[1], branch: Number(m[2]), index: Number(m[3]) };
  return null;
}

/** `canvas-root` or any insert slot. */
export function isDropZoneId(id: string): boolean {
  return id === CANVAS_ROOT || id.startsWith('insert-');
}
