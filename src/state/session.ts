// The working session: the current model and its newest undo steps, kept in
// page storage only so the pattern and recent history survive a reload.
import { generateBody } from '../model/generator';
import { emptyModel } from '../model/nodes';
import { normaliseTree } from '../model/normalise';
import type { RegexModel } from '../model/types';
import { isRegexModel } from '../model/validate';
import { readRaw, removeRaw, writeRaw } from './storage';

export const SESSION_KEY = 'regex-session-v1';
export const SESSION_UNDO_LIMIT = 10;

export interface RegexSession {
  schemaVersion: 1;
  regex: RegexModel;
  undoStack: RegexModel[];
}

export interface LoadedSession {
  regex: RegexModel;
  regexString: string;
  undoStack: RegexModel[];
}

/**
 * Saves the model and its newest undo steps. A long pattern's steps may not
 * all fit in page storage: the oldest are then left out, half at a time, so
 * that the current model is kept whenever it fits at all. When not even it
 * fits, the model in memory stays current and the stored session as it was;
 * the result says whether the model was stored.
 */
export function saveSession(model: RegexModel, undoStack: readonly RegexModel[]): boolean {
  let steps = undoStack.slice(-SESSION_UNDO_LIMIT);
  for (;;) {
    const session: RegexSession = { schemaVersion: 1, regex: model, undoStack: steps };
    let text: string;
    try {
      text = JSON.stringify(session);
    } catch {
      return false;
    }
    if (writeRaw(SESSION_KEY, text)) return true;
    if (steps.length === 0) return false;
    steps = steps.slice(Math.ceil(steps.length / 2));
  }
}

function emptySession(): LoadedSession {
  return { regex: emptyModel(), regexString: '', undoStack: [] };
}

/**
 * Reads the saved session. A stored session that cannot be restored for any
 * reason (not JSON, wrong version or shape, an unknown node, a tree the
 * generator cannot write) counts as none and its key is removed, so a damaged
 * session cannot break every later start.
 */
export function loadSession(): LoadedSession {
  const raw = readRaw(SESSION_KEY);
  if (raw === null) return emptySession();
  try {
    const value = JSON.parse(raw) as Partial<RegexSession> | null;
    if (typeof value !== 'object' || value === null || value.schemaVersion !== 1) throw new Error('not a session');
    const { regex, undoStack } = value;
    if (!isRegexModel(regex) || !Array.isArray(undoStack) || !undoStack.every(isRegexModel)) throw new Error('bad shape');
    normaliseTree(regex.body);
    for (const entry of undoStack) normaliseTree(entry.body);
    const regexString = generateBody(regex);
    for (const entry of undoStack) generateBody(entry);
    return { regex, regexString, undoStack };
  } catch {
    removeRaw(SESSION_KEY);
    return emptySession();
  }
}
