// The current pattern and every change to it. All changes go through one
// edit path: work on a copy, normalise it, and, only when something really
// changed, record the previous model for undo, save the session and
// regenerate the pattern text.
import { produce } from 'immer';
import { edits } from '../../model/edits';
import { filterFlags } from '../../model/flavors';
import { generateBody } from '../../model/generator';
import { normaliseTree } from '../../model/normalise';
import { parsePattern } from '../../model/parser';
import type {
  AnchorKind, GroupKind, LookaroundKind, Quantifier, RegexModel, RegexNode,
} from '../../model/types';
import { saveSession, type LoadedSession } from '../session';
import { writePersistedNow } from '../storage';
import type { InterfaceState, SliceCreator } from '../types';
import { pushUndo } from './history';

type StateFields = Pick<InterfaceState, 'regex' | 'regexString' | 'undoStack' | 'redoStack' | 'canUndo' | 'canRedo' | 'sessionKept'>;

export interface RegexSlice {
  regex: RegexModel;
  regexString: string;
  /** False while page storage cannot take the pattern: it would not survive a restart. */
  sessionKept: boolean;
  /**
   * Makes the text the current pattern. A pattern brought in from outside
   * (a library entry, a link) starts afresh: the test text, the replacement
   * and the AI chat are cleared. `keepWork` keeps them, for the user's own
   * edit of the pattern in its field.
   */
  importRegex(text: string, flags?: string[], flavor?: string, keepWork?: boolean): void;
  /**
   * Puts the pattern field's draft into the history just below the current
   * pattern, read with the flags and flavour of the pattern before it: a
   * pattern that came from elsewhere while the user typed replaced the
   * draft, and undo brings the draft back.
   */
  keepDraftInHistory(text: string): void;
  /** Saves the session again when it did not fit in page storage (room was made since). */
  resaveSession(): void;
  setFlags(flags: string[]): void;
  toggleFlag(letter: string): void;
  setFlavor(flavor: string): void;
  insertNodeBefore(id: string, node: RegexNode): void;
  insertNodeAfter(id: string, node: RegexNode): void;
  insertNodeAt(parentId: string | null, index: number, node: RegexNode, branchIndex?: number): void;
  appendNode(node: RegexNode): void;
  removeNode(id: string): void;
  unwrapNode(id: string): void;
  wrapInGroup(ids: string[], kind?: GroupKind, name?: string): void;
  wrapInLookaround(ids: string[], kind: LookaroundKind, negated: boolean): void;
  wrapInChoice(id: string): void;
  wrapInClass(id: string, negated?: boolean): void;
  setNodeQuantifier(id: string, quantifier: Quantifier | null): void;
  toggleNodeLazy(id: string): void;
  toggleNodePossessive(id: string): void;
  updateCharNode(id: string, patch: { value?: string; negated?: boolean }): void;
  updateGroupNode(id: string, patch: { kind?: GroupKind; name?: string; flagsOn?: string; flagsOff?: string }): void;
  updateLookaroundNode(id: string, patch: { kind?: LookaroundKind; negated?: boolean }): void;
  updateBackRefNode(id: string, ref: number | string, mode?: 'pattern'): void;
  updateAnchorNode(id: string, kind: AnchorKind): void;
  updateRangeNode(id: string, patch: { from?: string; to?: string }): void;
  updatePosixNode(id: string, patch: { name?: string; negated?: boolean }): void;
  updateUnicodePropertyNode(id: string, patch: { name?: string; negated?: boolean }): void;
  updateClassNode(id: string, patch: { negated?: boolean }): void;
  replaceBody(nodes: RegexNode[]): void;
  replaceNodeById(id: string, node: RegexNode): void;
  /** The edit path for callers that mutate the tree themselves (canvas drops and moves). */
  commitTreeEdit(edit: (body: RegexNode[]) => void): void;
  performUndo(): void;
  performRedo(): void;
}

/** Normalised copy of `model` after `mutate`, or the same object when nothing changed. */
function mutated(model: RegexModel, mutate: (draft: RegexModel) => void): RegexModel {
  return produce(model, (draft) => {
    mutate(draft);
    normaliseTree(draft.body);
    if (draft.originalText !== null && draft.originalText !== undefined) draft.originalText = null;
  });
}

function commit(model: RegexModel, previous: RegexModel, undoStack: readonly RegexModel[]): StateFields {
  const regexString = generateBody(model);
  const nextUndo = pushUndo(undoStack, previous);
  const sessionKept = saveSession(model, nextUndo);
  return { regex: model, regexString, undoStack: nextUndo, redoStack: [], canUndo: true, canRedo: false, sessionKept };
}

/**
 * The text read as a model in the flavour, keeping the flags the flavour
 * has, with its written text; null for a text the parser or the generator
 * cannot take.
 */
function readPattern(text: string, flags: string[], flavor: string): { model: RegexModel; regexString: string } | null {
  try {
    const model = parsePattern(text, flags, flavor);
    model.flags = filterFlags(model.flags, model.flavor);
    normaliseTree(model.body);
    return { model, regexString: generateBody(model) };
  } catch {
    return null;
  }
}

/** The new state fields after an edit of the tree, or null when it changed nothing. */
export function applyTreeEdit(
  model: RegexModel, undoStack: readonly RegexModel[], edit: (body: RegexNode[]) => void,
): StateFields | null {
  const next = mutated(model, (draft) => edit(draft.body));
  return next === model ? null : commit(next, model, undoStack);
}

function deepCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export function createRegexSlice(session: LoadedSession): SliceCreator<RegexSlice> {
  return (set, get) => {
    const mutate = (fn: (draft: RegexModel) => void): void => {
      const { regex, undoStack } = get();
      const next = mutated(regex, fn);
      if (next === regex) {
        console.warn('[applyRegexMutation] same-reference short-circuit — mutation made no draft change');
        return;
      }
      set(commit(next, regex, undoStack));
    };

    return {
      regex: session.regex,
      regexString: session.regexString,
      sessionKept: true,

      importRegex(text, flags, flavor, keepWork = false) {
        const { regex, undoStack } = get();
        const read = readPattern(text, flags ?? regex.flags, flavor ?? regex.flavor);
        if (!read) return;
        const { model, regexString } = read;
        const nextUndo = pushUndo(undoStack, regex);
        const sessionKept = saveSession(model, nextUndo);
        writePersistedNow('tb-selected-id', null);
        const current = {
          regex: model, regexString, undoStack: nextUndo, redoStack: [], canUndo: true, canRedo: false, sessionKept,
          selectedId: null, selectedIds: [],
        };
        if (keepWork) {
          set(current);
          return;
        }
        writePersistedNow('tb-test-text', '');
        writePersistedNow('tb-replace-blocks', []);
        writePersistedNow('tb-replace-pattern', '');
        set({
          ...current,
          testText: '', testTextKept: true, replaceBlocks: [], replacePattern: '', replaceRawOverride: null,
          aiMessages: [], aiDraft: '', aiDescription: null, aiExplanation: null,
        });
      },

      keepDraftInHistory(text) {
        const { regex, undoStack } = get();
        const before = undoStack[undoStack.length - 1] ?? regex;
        const draft = readPattern(text, before.flags, before.flavor)?.model;
        if (!draft) return;
        const nextUndo = pushUndo(undoStack, draft);
        set({ undoStack: nextUndo, canUndo: true, sessionKept: saveSession(regex, nextUndo) });
      },

      resaveSession() {
        if (get().sessionKept) return;
        const { regex, undoStack } = get();
        set({ sessionKept: saveSession(regex, undoStack) });
      },

      setFlags: (flags) => mutate((m) => edits.setFlags(m, flags)),
      toggleFlag: (letter) => mutate((m) => edits.toggleFlag(m, letter)),
      setFlavor: (flavor) => mutate((m) => edits.setFlavor(m, flavor)),
      insertNodeBefore: (id, node) => mutate((m) => edits.insertNodeBefore(m, id, node)),
      insertNodeAfter: (id, node) => mutate((m) => edits.insertNodeAfter(m, id, node)),
      insertNodeAt: (parentId, index, node, branchIndex = 0) => mutate((m) => edits.insertNodeAt(m, parentId, index, node, branchIndex)),
      appendNode: (node) => mutate((m) => edits.appendNode(m, node)),
      removeNode: (id) => mutate((m) => edits.removeNode(m, id)),
      unwrapNode: (id) => mutate((m) => edits.unwrapNode(m, id)),
      wrapInGroup: (ids, kind = 'capturing', name = '') => mutate((m) => edits.wrapInGroup(m, ids, kind, name)),
      wrapInLookaround: (ids, kind, negated) => mutate((m) => edits.wrapInLookaround(m, ids, kind, negated)),
      wrapInChoice: (id) => mutate((m) => edits.wrapInChoice(m, id)),
      wrapInClass: (id, negated = false) => mutate((m) => edits.wrapInClass(m, id, negated)),
      setNodeQuantifier: (id, q) => mutate((m) => edits.setNodeQuantifier(m, id, q)),
      toggleNodeLazy: (id) => mutate((m) => edits.toggleNodeLazy(m, id)),
      toggleNodePossessive: (id) => mutate((m) => edits.toggleNodePossessive(m, id)),
      updateCharNode: (id, patch) => mutate((m) => edits.updateCharNode(m, id, patch)),
      updateGroupNode: (id, patch) => mutate((m) => edits.updateGroupNode(m, id, patch)),
      updateLookaroundNode: (id, patch) => mutate((m) => edits.updateLookaroundNode(m, id, patch)),
      updateBackRefNode: (id, ref, mode) => mutate((m) => edits.updateBackRefNode(m, id, ref, mode)),
      updateAnchorNode: (id, kind) => mutate((m) => edits.updateAnchorNode(m, id, kind)),
      updateRangeNode: (id, patch) => mutate((m) => edits.updateRangeNode(m, id, patch)),
      updatePosixNode: (id, patch) => mutate((m) => edits.updatePosixNode(m, id, patch)),
      updateUnicodePropertyNode: (id, patch) => mutate((m) => edits.updateUnicodePropertyNode(m, id, patch)),
      updateClassNode: (id, patch) => mutate((m) => edits.updateClassNode(m, id, patch)),
      replaceNodeById: (id, node) => mutate((m) => edits.replaceNodeById(m, id, node)),

      replaceBody(nodes) {
        const { regex, undoStack } = get();
        const body = normaliseTree(deepCopy(nodes));
        const model: RegexModel = { ...regex, body, originalText: null };
        set(commit(model, regex, undoStack));
      },

      commitTreeEdit(edit) {
        const { regex, undoStack } = get();
        const fields = applyTreeEdit(regex, undoStack, edit);
        if (fields) set(fields);
      },

      performUndo() {
        const { regex, undoStack, redoStack } = get();
        if (undoStack.length === 0) return;
        const model = undoStack[undoStack.length - 1];
        const rest = undoStack.slice(0, -1);
        const sessionKept = saveSession(model, rest);
        set({
          regex: model, regexString: generateBody(model), undoStack: rest, redoStack: [...redoStack, regex],
          canUndo: rest.length > 0, canRedo: true, sessionKept,
        });
      },

      performRedo() {
        const { regex, undoStack, redoStack } = get();
        if (redoStack.length === 0) return;
        const model = redoStack[redoStack.length - 1];
        const rest = redoStack.slice(0, -1);
        const nextUndo = pushUndo(undoStack, regex);
        const sessionKept = saveSession(model, nextUndo);
        set({
          regex: model, regexString: generateBody(model), undoStack: nextUndo, redoStack: rest,
          canUndo: true, canRedo: rest.length > 0, sessionKept,
        });
      },
    };
  };
}
