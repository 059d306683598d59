import { readPersisted, writePersistedIdle } from '../storage';
import type { SliceCreator } from '../types';

/** One block of the replacement; its fields belong to the replacement editor. */
export type ReplaceBlock = { type: string; [field: string]: unknown };

export type TestMode = 'match' | 'replace';

export interface TestSlice {
  testText: string;
  /** False while the test text is too large for page storage: it will not survive a restart. */
  testTextKept: boolean;
  testMode: TestMode;
  replaceBlocks: ReplaceBlock[];
  replacePattern: string;
  replaceRawOverride: string | null;
  setTestText(text: string): void;
  setTestMode(mode: TestMode): void;
  setReplacePattern(text: string): void;
  setReplaceBlocks(blocks: ReplaceBlock[]): void;
  setReplaceRawOverride(text: string | null): void;
}

const isString = (v: unknown): boolean => typeof v === 'string';
const isBlockList = (v: unknown): boolean =>
  Array.isArray(v) && v.every((b) => typeof b === 'object' && b !== null && typeof (b as { type?: unknown }).type === 'string');

export const createTestSlice: SliceCreator<TestSlice> = (set) => ({
  testText: readPersisted('tb-test-text', '', isString),
  testTextKept: true,
  testMode: 'match',
  replaceBlocks: readPersisted<ReplaceBlock[]>('tb-replace-blocks', [], isBlockList),
  replacePattern: readPersisted('tb-replace-pattern', '', isString),
  replaceRawOverride: null,

  setTestText(text) {
    set({ testText: text });
    writePersistedIdle('tb-test-text', text, (stored) => set({ testTextKept: stored }));
  },
  setTestMode(mode) {
    set({ testMode: mode });
  },
  setReplacePattern(text) {
    set({ replacePattern: text });
    writePersistedIdle('tb-replace-pattern', text);
  },
  setReplaceBlocks(blocks) {
    set({ replaceBlocks: blocks, replaceRawOverride: null });
    writePersistedIdle('tb-replace-blocks', blocks);
  },
  setReplaceRawOverride(text) {
    set({ replaceRawOverride: text });
  },
});
