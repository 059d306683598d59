// The value editors of one node, used by the canvas's inline editor. Text
// fields take their value on Enter or when they lose the focus, so typing a
// word is one undo step, not one per letter.
import type { KeyboardEvent } from 'react';
import type { AnchorKind, GroupKind, LookaroundKind, RegexNode } from '../../model/types';
import { useInterfaceStore } from '../../state/store';

const ANCHORS: [AnchorKind, string][] = [
  ['start', 'Start of Line'], ['end', 'End of Line'], ['wordBoundary', 'Word Boundary'],
  ['nonWordBoundary', 'Non-Word Boundary'], ['startOfString', 'Start of String'], ['endOfString', 'End of String'],
  ['endOfStringOnly', 'Absolute End'], ['matchStart', 'Match Start'], ['matchReset', 'Match Reset'],
];
const GROUPS: [GroupKind, string][] = [
  ['capturing', 'Capturing'], ['nonCapturing', 'Non-capturing'], ['named', 'Named'], ['atomic', 'Atomic'],
  ['branchReset', 'Branch reset'], ['balancing', 'Balancing'],
];

function TextField({ label, value, onCommit, onDone }: {
  label: string; value: string; onCommit(v: string): void; onDone(): void;
}) {
  const commit = (el: HTMLInputElement) => {
    if (el.value !== value) onCommit(el.value);
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commit(e.currentTarget);
      onDone();
    }
  };
  return (
    <label className="inline-field">
      <span>{label}</span>
      <input key={value} defaultValue={value} aria-label={label} spellCheck={false} autoFocus={false}
        onBlur={(e) => commit(e.currentTarget)} onKeyDown={onKey} />
    </label>
  );
}

function Check({ label, checked, onChange }: { label: string; checked: boolean; onChange(v: boolean): void }) {
  return (
    <label className="inline-check">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

function Select<T extends string>({ label, value, options, onChange }: {
  label: string; value: T; options: [T, string][]; onChange(v: T): void;
}) {
  return (
    <label className="inline-field">
      <span>{label}</span>
      <select value={value} aria-label={label} onChange={(e) => onChange(e.target.value as T)}>
        {options.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
      </select>
    </label>
  );
}

export function NodeValueFields({ node, onCommitted }: { node: RegexNode; onCommitted(): void }) {
  const s = useInterfaceStore.getState;
  const id = node.id;
  switch (node.type) {
    case 'character':
      return (
        <div className="inline-fields">
          <TextField label={node.kind === 'escape' ? 'Escape' : 'Text'} value={node.value}
            onCommit={(v) => v !== '' && s().updateCharNode(id, { value: v })} onDone={onCommitted} />
        </div>
      );
    case 'range':
      return (
        <div className="inline-fields inline-fields-row">
          <TextField label="From" value={node.from} onCommit={(v) => v && s().updateRangeNode(id, { from: v })} onDone={onCommitted} />
          <TextField label="To" value={node.to} onCommit={(v) => v && s().updateRangeNode(id, { to: v })} onDone={onCommitted} />
        </div>
      );
    case 'posix':
      return (
        <div className="inline-fields">
          <TextField label="Class" value={node.name} onCommit={(v) => v && s().updatePosixNode(id, { name: v })} onDone={onCommitted} />
          <Check label="Negated" checked={node.negated} onChange={(v) => s().updatePosixNode(id, { negated: v })} />
        </div>
      );
    case 'unicodeProperty':
      return (
        <div className="inline-fields">
          <TextField label="Property" value={node.name} onCommit={(v) => v && s().updateUnicodePropertyNode(id, { name: v })} onDone={onCommitted} />
          <Check label="Negated" checked={node.negated} onChange={(v) => s().updateUnicodePropertyNode(id, { negated: v })} />
        </div>
      );
    case 'backReference':
      return (
        <div className="inline-fields">
          <TextField label="Group" value={String(node.ref)} onDone={onCommitted}
            onCommit={(v) => {
              const ref = /^\d+$/.test(v) ? Number(v) : v.trim();
              if (ref !== '') s().updateBackRefNode(id, ref, node.mode);
            }} />
        </div>
      );
    case 'group':
      return (
        <div className="inline-fields">
          <Select label="Kind" value={node.kind} options={GROUPS}
            onChange={(k) => s().updateGroupNode(id, k === 'named' || k === 'balancing' ? { kind: k, name: node.name || 'name' } : { kind: k })} />
          {(node.kind === 'named' || node.kind === 'balancing') && (
            <TextField label="Name" value={node.name} onCommit={(v) => v.trim() && s().updateGroupNode(id, { name: v.trim() })} onDone={onCommitted} />
          )}
          {node.kind === 'nonCapturing' && (
            <div className="inline-fields-row">
              <TextField label="Flags on" value={node.flagsOn ?? ''} onCommit={(v) => s().updateGroupNode(id, { flagsOn: v })} onDone={onCommitted} />
              <TextField label="Flags off" value={node.flagsOff ?? ''} onCommit={(v) => s().updateGroupNode(id, { flagsOff: v })} onDone={onCommitted} />
            </div>
          )}
        </div>
      );
    case 'lookaround':
      return (
        <div className="inline-fields">
          <Select<LookaroundKind> label="Direction" value={node.kind} options={[['lookahead', 'Lookahead'], ['lookbehind', 'Lookbehind']]}
            onChange={(k) => s().updateLookaroundNode(id, { kind: k })} />
          <Check label="Negated" checked={node.negated} onChange={(v) => s().updateLookaroundNode(id, { negated: v })} />
        </div>
      );
    case 'anchor':
      return (
        <div className="inline-fields">
          <Select label="Anchor" value={node.kind} options={ANCHORS} onChange={(k) => s().updateAnchorNode(id, k)} />
        </div>
      );
    case 'class':
      return (
        <div className="inline-fields">
          <Check label="Negated" checked={node.negated} onChange={(v) => s().updateClassNode(id, { negated: v })} />
        </div>
      );
    case 'conditional': {
      const c = node.condition;
      const text = c.kind === 'groupRef' ? `group ${c.ref}` : c.kind === 'recursion' ? `recursion ${c.ref ?? ''}` : 'lookaround';
      return <div className="inline-fields inline-note">Condition: {text}</div>;
    }
    default:
      return null;
  }
}
