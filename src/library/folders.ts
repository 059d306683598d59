// Folder-tree walks and the panel's filtered list. Pure: they take the lists
// and return new values.
import type { LibraryFolder, SavedPattern } from './types';

function childrenIndex(folders: readonly LibraryFolder[]): Map<string | null, LibraryFolder[]> {
  const index = new Map<string | null, LibraryFolder[]>();
  for (const f of folders) {
    const key = f.parentId ?? null;
    const list = index.get(key);
    if (list) list.push(f);
    else index.set(key, [f]);
  }
  return index;
}

/**
 * The folder's own id, then depth first and in list order the subtrees of its
 * children. A set of folders already seen keeps a damaged list with a cycle
 * from walking forever.
 */
export function folderSubtree(folders: readonly LibraryFolder[], id: string): string[] {
  const index = childrenIndex(folders);
  const seen = new Set<string>();
  const out: string[] = [];
  const walk = (current: string): void => {
    if (seen.has(current)) return;
    seen.add(current);
    out.push(current);
    for (const child of index.get(current) ?? []) walk(child.id);
  };
  walk(id);
  return out;
}

export function countInFolder(folders: readonly LibraryFolder[], patterns: readonly SavedPattern[], id: string): number {
  const ids = new Set(folderSubtree(folders, id));
  return patterns.filter((p) => p.folderId !== null && ids.has(p.folderId)).length;
}

export interface LibraryFilters {
  selectedFolderId: string | null;
  selectedTag: string | null;
  selectedFlavors: ReadonlySet<string>;
  librarySearch: string;
}

export function filterPatterns(
  patterns: readonly SavedPattern[], folders: readonly LibraryFolder[], filters: LibraryFilters,
): SavedPattern[] {
  let list = [...patterns];
  if (filters.selectedFolderId !== null) {
    const ids = new Set(folderSubtree(folders, filters.selectedFolderId));
    list = list.filter((p) => p.folderId !== null && ids.has(p.folderId));
  }
  if (filters.selectedTag !== null) {
    const tag = filters.selectedTag.toLowerCase();
    list = list.filter((p) => p.tags.some((t) => t.toLowerCase() === tag));
  }
  if (filters.selectedFlavors.size > 0) list = list.filter((p) => filters.selectedFlavors.has(p.flavor));
  if (filters.librarySearch !== '') {
    const q = filters.librarySearch.toLowerCase();
    list = list.filter((p) =>
      p.name.toLowerCase().includes(q) || p.pattern.toLowerCase().includes(q) || p.tags.some((t) => t.toLowerCase().includes(q)));
  }
  return list;
}

/** Folders in tree order with their depth: each top-level folder, then its children, recursively. */
export function folderRows(
  folders: readonly LibraryFolder[], isExpanded: (id: string) => boolean = () => true,
): { folder: LibraryFolder; depth: number; hasChildren: boolean }[] {
  const index = childrenIndex(folders);
  const known = new Set(folders.map((f) => f.id));
  const rows: { folder: LibraryFolder; depth: number; hasChildren: boolean }[] = [];
  const seen = new Set<string>();
  const walk = (f: LibraryFolder, depth: number): void => {
    if (seen.has(f.id)) return;
    seen.add(f.id);
    const children = index.get(f.id) ?? [];
    rows.push({ folder: f, depth, hasChildren: children.length > 0 });
    if (isExpanded(f.id)) for (const c of children) walk(c, depth + 1);
  };
  // A folder whose parent is missing is shown at the top so it never vanishes.
  for (const f of folders) if (f.parentId === null || !known.has(f.parentId)) walk(f, 0);
  return rows;
}

export type DropZone = 'before' | 'after' | 'into';

/** The zone of a drop from the pointer's offset within the row (0 top, 1 bottom). */
export function dropZoneAt(fraction: number | null): DropZone {
  if (fraction === null || !Number.isFinite(fraction)) return 'into';
  if (fraction < 0.25) return 'before';
  if (fraction > 0.75) return 'after';
  return 'into';
}

export type FolderDrop =
  | { kind: 'none' }
  | { kind: 'parent'; parentId: string | null }
  | { kind: 'reorder'; folders: LibraryFolder[] };

/**
 * What dropping folder `dragged` on `target` (null: the library root row) in
 * `zone` does: nothing, a new parent, or a new folder list.
 */
export function folderDrop(
  folders: readonly LibraryFolder[], dragged: string, target: string | null, zone: DropZone,
): FolderDrop {
  if (target === dragged) return { kind: 'none' };
  // A folder never goes into, before or after anything inside itself: that
  // would cut its subtree off from the root.
  if (target !== null && folderSubtree(folders, dragged).includes(target)) return { kind: 'none' };
  if (zone === 'into') return { kind: 'parent', parentId: target };
  const moving = folders.find((f) => f.id === dragged);
  if (!moving) return { kind: 'none' };
  const rest = folders.filter((f) => f.id !== dragged);
  if (target === null) return { kind: 'reorder', folders: [{ ...moving, parentId: null }, ...rest] };
  const at = rest.findIndex((f) => f.id === target);
  if (at < 0) return { kind: 'reorder', folders: [...rest, moving] };
  const moved = { ...moving, parentId: rest[at].parentId };
  const index = zone === 'before' ? at : at + 1;
  return { kind: 'reorder', folders: [...rest.slice(0, index), moved, ...rest.slice(index)] };
}
