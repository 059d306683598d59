import { readPersisted, writePersistedIdle } from '../storage';
import type { SliceCreator } from '../types';

export interface SelectionSlice {
  selectedId: string | null;
  selectedIds: string[];
  hoveredNodeId: string | null;
  relatedNodeId: string | null;
  select(id: string | null): void;
  selectInPlace(id: string | null): void;
  selectMultiple(ids: string[]): void;
  clearSelection(): void;
  toggleSelect(id: string): void;
  setHoveredNodeId(id: string | null, relatedId?: string | null): void;
}

const isIdOrNull = (v: unknown): boolean => v === null || typeof v === 'string';

export const createSelectionSlice: SliceCreator<SelectionSlice> = (set, get) => ({
  selectedId: readPersisted<string | null>('tb-selected-id', null, isIdOrNull),
  selectedIds: [],
  hoveredNodeId: null,
  relatedNodeId: null,

  select(id) {
    if (id !== null) get().setActivePanel('inspector');
    get().selectInPlace(id);
  },
  selectInPlace(id) {
    set({ selectedId: id, selectedIds: id === null ? [] : [id] });
    writePersistedIdle('tb-selected-id', id);
  },
  selectMultiple(ids) {
    const selectedId = ids[0] ?? null;
    set({ selectedIds: [...ids], selectedId });
    writePersistedIdle('tb-selected-id', selectedId);
  },
  clearSelection() {
    set({ selectedId: null, selectedIds: [] });
    writePersistedIdle('tb-selected-id', null);
  },
  toggleSelect(id) {
    const current = get().selectedIds;
    const selectedIds = current.includes(id) ? current.filter((x) => x !== id) : [...current, id];
    set({ selectedIds, selectedId: selectedIds[0] ?? null });
  },
  setHoveredNodeId(id, relatedId = null) {
    set({ hoveredNodeId: id, relatedNodeId: relatedId ?? null });
  },
});
