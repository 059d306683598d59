// The interface's one store. Slices are created in a fixed order (a later
// slice's initial fields win); creating the store reads page storage
// synchronously: the saved session and every persisted field.
import { create } from 'zustand';
import { immer } from 'zustand/middleware/immer';
import { loadSession } from './session';
import { onRoomMade } from './storage';
import { createAiSlice } from './slices/ai';
import { createHistorySlice } from './slices/history';
import { createLibrarySlice } from './slices/library';
import { createRegexSlice } from './slices/regex';
import { createSelectionSlice } from './slices/selection';
import { createTestSlice } from './slices/test';
import { createUiSlice } from './slices/ui';
import type { InterfaceState } from './types';

export type { InterfaceState } from './types';

export function createInterfaceStore() {
  const session = loadSession();
  const store = create<InterfaceState>()(
    immer((...a) => ({
      ...createHistorySlice(session)(...a),
      ...createRegexSlice(session)(...a),
      ...createSelectionSlice(...a),
      ...createUiSlice(...a),
      ...createAiSlice(...a),
      ...createTestSlice(...a),
      ...createLibrarySlice(...a),
    })),
  );
  // Room made in page storage (a shorter test text, a library entry
  // removed) lets what did not fit before be written now, and its notice go.
  onRoomMade(() => {
    const s = store.getState();
    s.resaveSession();
    s.rewriteLibrary();
    if (!s.testTextKept) s.setTestText(s.testText);
  });
  return store;
}

/** The store of this page, made once when the interface's code loads. */
export const interfaceStore = createInterfaceStore();

export const useInterfaceStore = interfaceStore;
