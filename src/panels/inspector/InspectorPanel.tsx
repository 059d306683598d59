// The inspector: the selected node of the pattern, with its type, value,
// quantifier and a few structural actions. It keeps no state of its own;
// every edit goes through the store's edit path and so can be undone.
import { useEffect, useRef, useState } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { flavorInfo } from '../../model/flavors';
import { generateNode } from '../../model/generator';
import { helpTopicOf } from '../../model/nodeHelpTopic';
import { classHolds, insertableKinds, makeInsertable } from '../../model/nodes';
import { copyWithFreshIds, findNode, listNodeIds } from '../../model/tree';
import type { Quantifier, RegexNode } from '../../model/types';
import { useInterfaceStore } from '../../state/store';
import { NumberStepper, ToggleSwitch } from './controls';
import { NodeValueEditor } from './editors';
import { CHOICE_GROUPS, choicesFor, convertNode, currentChoice } from './nodeChoices';
import { glyphLengthClass, nodeDescription, nodeGlyph, nodeTypeName } from './nodeText';
import { blockKindOf } from './blockKind';
import { ChevronBackward, ChevronForward, PlusSquareOnSquare, QuestionCircle, Trash } from './icons';
import './inspector.css';

const store = () => useInterfaceStore.getState();
const UNWRAPPED_ON_DELETE = new Set(['group', 'lookaround', 'choice', 'class', 'conditional']);
const POSSESSIVE_FLAVORS = new Set(['php', 'perl', 'java', 'csharp', 'ruby']);

function duplicate(node: RegexNode) {
  store().insertNodeAfter(node.id, copyWithFreshIds(node));
}

function deleteNode(node: RegexNode) {
  if (UNWRAPPED_ON_DELETE.has(node.type)) store().unwrapNode(node.id);
  else store().removeNode(node.id);
  store().select(null);
}

export function ExpressionBox() {
  const regex = useInterfaceStore((s) => s.regex);
  const regexString = useInterfaceStore((s) => s.regexString);
  const selectedId = useInterfaceStore((s) => s.selectedId);
  const slash = flavorInfo(regex.flavor)?.slash ?? false;
  const before = slash ? '/' : '';
  const after = slash ? `/${regex.flags.join('')}` : '';
  const found = selectedId ? findNode(regex.body, selectedId) : null;
  let part = '';
  if (found) {
    try {
      part = generateNode(found.node, 'javascript');
    } catch {
      part = '';
    }
  }
  const at = part ? regexString.indexOf(part) : -1;
  return (
    <div className="ins-expression" title={t('ui.inspector.expressionTitle')}>
      <div className="ins-section-label">{t('ui.inspector.expressionTitle')}</div>
      <code className="ins-expression-text">
        {before}
        {at >= 0 ? (
          <>
            {regexString.slice(0, at)}
            <mark className="ins-expression-mark">{part}</mark>
            {regexString.slice(at + part.length)}
          </>
        ) : (
          regexString
        )}
        {after}
      </code>
    </div>
  );
}

export function InspectorHeader({ node, index, total, onPrevious, onNext, onDelete, onDuplicate, onHelp }: {
  node: RegexNode; index: number; total: number;
  onPrevious: () => void; onNext: () => void; onDelete: () => void; onDuplicate: () => void; onHelp?: () => void;
}) {
  const glyph = nodeGlyph(node);
  const hasPrevious = index > 0;
  const hasNext = index < total - 1;
  return (
    <div className="ins-header-block">
      <div className="ins-toolbar">
        <span className="ins-nav">
          {hasPrevious && (
            <button type="button" className="ins-icon" title={t('ui.inspector.previousElement')} aria-label={t('ui.inspector.previousElement')} onClick={onPrevious}>
              <ChevronBackward />
            </button>
          )}
          {hasPrevious && hasNext && <span className="ins-divider-v" />}
          {hasNext && (
            <button type="button" className="ins-icon" title={t('ui.inspector.nextElement')} aria-label={t('ui.inspector.nextElement')} onClick={onNext}>
              <ChevronForward />
            </button>
          )}
        </span>
        <span className="ins-nav">
          <button type="button" className="ins-icon" title={t('ui.inspector.duplicate')} aria-label={t('ui.inspector.duplicateAria')} onClick={onDuplicate}>
            <PlusSquareOnSquare />
          </button>
          {onHelp && (
            <button type="button" className="ins-icon" title={t('ui.inspector.help')} aria-label={t('ui.inspector.helpAria')} onClick={onHelp}>
              <QuestionCircle />
            </button>
          )}
          <button type="button" className="ins-icon ins-icon-danger" title={t('ui.inspector.delete')} aria-label={t('ui.inspector.delete')} onClick={onDelete}>
            <Trash />
          </button>
        </span>
      </div>
      <div className="ins-header">
        <span className={`ins-glyph ins-glyph-${glyphLengthClass(glyph)}`} data-node-kind={blockKindOf(node)}>{glyph}</span>
        <div className="ins-header-text">
          <div className="ins-type-name">{nodeTypeName(node)}</div>
          <div className="ins-type-desc">{nodeDescription(node)}</div>
        </div>
      </div>
    </div>
  );
}

/**
 * The picker that takes the focus when it mounts: that of the node a choice
 * made, in the place (the inline editor or the panel) where it was made.
 */
let pickerToFocus: { id: string; inline: boolean } | null = null;

const inInlineEditor = (el: Element | null) => el?.closest('.inline-editor') != null;

/** Keys that move a closed select's choice, each firing a change in WebKit. */
function walksChoices(event: React.KeyboardEvent): boolean {
  if (event.altKey || event.ctrlKey || event.metaKey) return false;
  return ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown'].includes(event.key)
    || event.key.length === 1;
}

/**
 * Picking another type replaces the node. WebKit fires a change for every
 * arrow key on a closed select, so a choice walked to with the keys is only
 * shown until Enter, or leaving the picker, takes it (Escape goes back);
 * otherwise each step would replace the node and lose its content. The new
 * node's picker, in a panel drawn afresh for it, takes the focus back.
 */
/** `inClass`: the node is a class member, which can only become something a class holds. */
export function NodeTypePicker({ node, inClass, onReplaced }: { node: RegexNode; inClass: boolean; onReplaced?: (id: string) => void }) {
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const [pending, setPending] = useState<{ id: string; key: string } | null>(null);
  const keyed = useRef(false);
  const field = useRef<HTMLSelectElement>(null);
  useEffect(() => {
    if (pickerToFocus?.id !== node.id || pickerToFocus.inline !== inInlineEditor(field.current)) return;
    pickerToFocus = null;
    field.current?.focus();
  }, [node.id]);
  if (node.type === 'range' || node.type === 'posix' || node.type === 'conditional') return null;
  const current = currentChoice(node) ?? '';
  const shown = pending?.id === node.id ? pending.key : null;
  const offered = choicesFor(flavor).filter((c) => !inClass || c.key === current || classHolds(c.make()));
  const choose = (key: string, keepFocus: boolean) => {
    setPending(null);
    if (key === current) return;
    const next = convertNode(node, key);
    if (!next) return;
    if (keepFocus) pickerToFocus = { id: next.id, inline: inInlineEditor(field.current) };
    store().replaceNodeById(node.id, next);
    store().select(next.id);
    onReplaced?.(next.id);
  };
  return (
    <label className="ins-row">
      <span className="ins-row-label">{t('ui.inspector.type.label')}</span>
      <select
        ref={field}
        className="ins-select"
        aria-label={t('ui.inspector.type.aria')}
        value={shown ?? current}
        onKeyDown={(e) => {
          if (shown !== null && (e.key === 'Enter' || e.key === 'Escape')) {
            e.preventDefault();
            e.stopPropagation();
            if (e.key === 'Enter') choose(shown, true);
            else setPending(null);
            return;
          }
          keyed.current = walksChoices(e);
        }}
        onKeyUp={() => { keyed.current = false; }}
        onBlur={() => {
          if (shown !== null) choose(shown, false);
        }}
        onChange={(e) => {
          const key = e.target.value;
          if (keyed.current) setPending({ id: node.id, key });
          else choose(key, true);
          keyed.current = false;
        }}
      >
        {CHOICE_GROUPS.map((group) => {
          const options = offered.filter((c) => c.group === group);
          if (options.length === 0) return null;
          return (
            <optgroup key={group} label={t(`ui.inspector.type.group.${group}`)}>
              {options.map((c) => <option key={c.key} value={c.key}>{t(`ui.inspector.type.opt.${c.key}`)}</option>)}
            </optgroup>
          );
        })}
      </select>
    </label>
  );
}

export function QuantifierEditor({ quantifier, flavor, set, toggleLazy, togglePossessive }: {
  quantifier: Quantifier | null; flavor: string;
  set: (q: Quantifier | null) => void; toggleLazy: () => void; togglePossessive: () => void;
}) {
  const q = quantifier;
  const min = q?.min ?? 0;
  const bounded = q?.max !== undefined && q?.max !== null;
  return (
    <div className="ins-quantifier">
      <label className="ins-row">
        <span className="ins-row-label">{t('ui.inspector.quantifier.label')}</span>
        <select
          className="ins-select"
          value={q ? q.kind : 'none'}
          onChange={(e) => {
            const kind = e.target.value;
            if (kind === 'none') set(null);
            else if (kind === 'range') set({ kind: 'range', min: 2, max: 5, lazy: false });
            else set({ kind: kind as Quantifier['kind'], lazy: false });
          }}
        >
          <option value="none">{t('ui.inspector.quantifier.none')}</option>
          <option value="?">{t('ui.inspector.quantifier.optional')}</option>
          <option value="*">{t('ui.inspector.quantifier.zeroOrMore')}</option>
          <option value="+">{t('ui.inspector.quantifier.oneOrMore')}</option>
          <option value="range">{t('ui.inspector.quantifier.range')}</option>
        </select>
      </label>
      {q && (
        <div className="ins-row">
          <span className="ins-row-label">{t('ui.inspector.quantifier.lazy')}</span>
          <ToggleSwitch checked={q.lazy} onChange={toggleLazy} label={t('ui.inspector.quantifier.lazy')} />
        </div>
      )}
      {q && POSSESSIVE_FLAVORS.has(flavor) && (
        <div className="ins-row">
          <span className="ins-row-label">{t('ui.inspector.quantifier.possessive')}</span>
          <ToggleSwitch checked={!!q.possessive} onChange={togglePossessive} label={t('ui.inspector.quantifier.possessiveLabel')} />
        </div>
      )}
      {q?.kind === 'range' && (
        <>
          <div className="ins-row">
            <span className="ins-row-label">{t('ui.inspector.quantifier.min')}</span>
            <NumberStepper value={min} min={0} max={bounded ? q.max! : 999} label={t('ui.inspector.quantifier.minLabel')} onChange={(n) => set({ ...q, min: n })} />
          </div>
          <div className="ins-row">
            <span className="ins-row-label">{t('ui.inspector.quantifier.unbounded')}</span>
            <ToggleSwitch
              checked={!bounded}
              label={t('ui.inspector.quantifier.unboundedLabel')}
              onChange={(unbounded) => {
                const { max: _max, ...rest } = q;
                set(unbounded ? rest : { ...q, max: q.min ?? 0 });
              }}
            />
          </div>
          {bounded && (
            <div className="ins-row">
              <span className="ins-row-label">{t('ui.inspector.quantifier.max')}</span>
              <NumberStepper value={q.max!} min={min} max={999} label={t('ui.inspector.quantifier.maxLabel')} onChange={(n) => set({ ...q, max: n })} />
            </div>
          )}
        </>
      )}
    </div>
  );
}

function insertNew(kind: string, put: (node: RegexNode) => void) {
  const made = makeInsertable(kind);
  if (made) put(made);
}

const WRAPS = ['group', 'nonCapturing', 'named', 'atomic', 'class', 'negatedClass', 'lookahead', 'negLookahead', 'lookbehind', 'negLookbehind', 'alternation'];

function wrap(id: string, kind: string) {
  const s = store();
  switch (kind) {
    case 'group': return s.wrapInGroup([id], 'capturing');
    case 'nonCapturing': return s.wrapInGroup([id], 'nonCapturing');
    case 'named': return s.wrapInGroup([id], 'named', 'name');
    case 'atomic': return s.wrapInGroup([id], 'atomic');
    case 'class': return s.wrapInClass(id, false);
    case 'negatedClass': return s.wrapInClass(id, true);
    case 'lookahead': return s.wrapInLookaround([id], 'lookahead', false);
    case 'negLookahead': return s.wrapInLookaround([id], 'lookahead', true);
    case 'lookbehind': return s.wrapInLookaround([id], 'lookbehind', false);
    case 'negLookbehind': return s.wrapInLookaround([id], 'lookbehind', true);
    case 'alternation': return s.wrapInChoice(id);
    default: return undefined;
  }
}

/** `inClass`: the node is a class member, beside which only what a class holds may go, and which nothing may wrap. */
export function NodeActionsPanel({ nodeId, inClass }: { nodeId: string; inClass: boolean }) {
  const inserts = insertableKinds(inClass);
  const [, reset] = useState(0);
  const select = (labelKey: string, placeholderKey: string, options: readonly string[], optionKey: (o: string) => string, run: (o: string) => void) => (
    <label className="ins-row">
      <span className="ins-row-label">{t(labelKey)}</span>
      <select
        className="ins-select"
        value=""
        onChange={(e) => {
          run(e.target.value);
          reset((n) => n + 1);
        }}
      >
        <option value="" disabled>{t(placeholderKey)}</option>
        {options.map((o) => <option key={o} value={o}>{t(optionKey(o))}</option>)}
      </select>
    </label>
  );
  return (
    <div className="ins-actions">
      {!inClass && select('ui.inspector.actions.wrap', 'ui.inspector.actions.wrapPlaceholder', WRAPS, (o) => `ui.inspector.actions.wrap.${o}`, (o) => wrap(nodeId, o))}
      {select('ui.inspector.actions.insertBefore', 'ui.inspector.actions.insertPlaceholder', inserts, (o) => `ui.inspector.actions.insert.${o}`, (o) => insertNew(o, (made) => store().insertNodeBefore(nodeId, made)))}
      {select('ui.inspector.actions.insertAfter', 'ui.inspector.actions.insertPlaceholder', inserts, (o) => `ui.inspector.actions.insert.${o}`, (o) => insertNew(o, (made) => store().insertNodeAfter(nodeId, made)))}
    </div>
  );
}

export function InspectorPanel() {
  const regex = useInterfaceStore((s) => s.regex);
  const selectedId = useInterfaceStore((s) => s.selectedId);
  useInterfaceStore((s) => s.locale);
  const found = selectedId ? findNode(regex.body, selectedId) : null;

  if (!found) {
    return (
      <div className="ins-panel">
        <ExpressionBox />
        <p className="ins-empty">{t('ui.inspector.empty')}</p>
      </div>
    );
  }
  const node = found.node;
  const inClass = found.parent?.type === 'class';
  const ids = listNodeIds(regex.body);
  const index = ids.indexOf(node.id);
  const topic = helpTopicOf(node);
  const hasQuantifier = !['anchor', 'lookaround', 'range', 'posix'].includes(node.type);
  return (
    <div className="ins-panel" key={node.id}>
      <InspectorHeader
        node={node}
        index={index}
        total={ids.length}
        onPrevious={() => store().select(ids[index - 1])}
        onNext={() => store().select(ids[index + 1])}
        onDelete={() => deleteNode(node)}
        onDuplicate={() => duplicate(node)}
        onHelp={topic ? () => store().openHelpSection(topic) : undefined}
      />
      {node.annotation?.label && <div className="ins-annotation">{node.annotation.label}</div>}
      <ExpressionBox />
      <hr className="ins-divider" />
      <div className="ins-section-label">{t('ui.inspector.contentLabel')}</div>
      <div className="ins-grid">
        <NodeTypePicker node={node} inClass={inClass} />
        <NodeValueEditor node={node} />
      </div>
      {hasQuantifier && (
        <>
          <hr className="ins-divider" />
          <div className="ins-section-label">{t('ui.inspector.quantifierLabel')}</div>
          <QuantifierEditor
            quantifier={node.quantifier}
            flavor={regex.flavor}
            set={(q) => store().setNodeQuantifier(node.id, q)}
            toggleLazy={() => store().toggleNodeLazy(node.id)}
            togglePossessive={() => store().toggleNodePossessive(node.id)}
          />
        </>
      )}
      <hr className="ins-divider" />
      <NodeActionsPanel nodeId={node.id} inClass={inClass} />
    </div>
  );
}
