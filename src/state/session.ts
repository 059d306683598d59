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

export function saveSession(model: RegexModel, undoStack: readonly RegexModel[]): void {
  try {
    const session: RegexSession = { schemaVersion: 1, regex: model, undoStack: undoStack.slice(-SESSION_UNDO_LIMIT) };
    writeRaw(SESSION_KEY, JSON.stringify(session));
  } catch {
    /* storage failures leave the model in memory current */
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
