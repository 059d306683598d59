// Undo and redo stacks of the pattern model; the actions that move along them
// live in the regex slice, which owns the current model.
import type { RegexModel } from '../../model/types';
import type { LoadedSession } from '../session';
import type { SliceCreator } from '../types';

export const UNDO_LIMIT = 50;

export interface HistorySlice {
  undoStack: RegexModel[];
  redoStack: RegexModel[];
  canUndo: boolean;
  canRedo: boolean;
}

export function createHistorySlice(session: LoadedSession): SliceCreator<HistorySlice> {
  return () => ({
    undoStack: session.undoStack,
    redoStack: [],
    canUndo: session.undoStack.length > 0,
    canRedo: false,
  });
}

/** The undo stack after recording `previous`, capped at UNDO_LIMIT. */
export function pushUndo(stack: readonly RegexModel[], previous: RegexModel): RegexModel[] {
  const next = [...stack, previous];
  return next.length > UNDO_LIMIT ? next.slice(next.length - UNDO_LIMIT) : next;
}
