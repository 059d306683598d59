import type { StateCreator } from 'zustand';
import type { AiSlice } from './slices/ai';
import type { HistorySlice } from './slices/history';
import type { LibrarySlice } from './slices/library';
import type { RegexSlice } from './slices/regex';
import type { SelectionSlice } from './slices/selection';
import type { TestSlice } from './slices/test';
import type { UiSlice } from './slices/ui';

export type InterfaceState = HistorySlice & RegexSlice & SelectionSlice & UiSlice & AiSlice & TestSlice & LibrarySlice;

export type SliceCreator<T> = StateCreator<InterfaceState, [['zustand/immer', never]], [], T>;
