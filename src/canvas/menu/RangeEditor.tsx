// Editing a {min,max} quantifier inside the context menu.
import { useState, type KeyboardEvent } from 'react';
import type { RegexNode } from '../../model/types';
import { useInterfaceStore } from '../../state/store';

const TOP = 999;

function Stepper({ label, value, min, max, onChange }: {
  label: string; value: number; min: number; max: number; onChange(v: number): void;
}) {
  const set = (v: number) => onChange(Math.max(min, Math.min(max, v)));
  const onKey = (e: KeyboardEvent) => {
    const steps: Record<string, number> = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 };
    if (e.key in steps) set(value + steps[e.key]);
    else if (e.key === 'Home') set(min);
    else if (e.key === 'End') set(max);
    else return;
    e.preventDefault();
  };
  return (
    <div className="stepper" role="spinbutton" tabIndex={0} aria-label={label} aria-valuenow={value}
      aria-valuemin={min} aria-valuemax={max} onKeyDown={onKey}>
      <button type="button" aria-label={`${label} −`} disabled={value <= min} onClick={() => set(value - 1)}>−</button>
      <span className="stepper-value">{value}</span>
      <button type="button" aria-label={`${label} +`} disabled={value >= max} onClick={() => set(value + 1)}>+</button>
    </div>
  );
}

export function RangeEditor({ node, onCancel, onDone }: { node: RegexNode; onCancel(): void; onDone(): void }) {
  const q = node.quantifier;
  const initial = q?.kind === 'range'
    ? { min: q.min ?? 0, max: q.max ?? null }
    : { min: 1, max: 3 as number | null };
  const [min, setMin] = useState(initial.min);
  const [max, setMax] = useState<number | null>(initial.max);
  const unbounded = max === null;

  const done = () => {
    const quantifier = max === null ? { kind: 'range' as const, min, lazy: false } : { kind: 'range' as const, min, max, lazy: false };
    useInterfaceStore.getState().setNodeQuantifier(node.id, quantifier);
    onDone();
  };

  // Worked from the keys: Tab goes round the editor's controls (the menu
  // would close on it), Enter on a stepper takes the range.
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Enter' && (e.target as HTMLElement).getAttribute('role') === 'spinbutton') {
      e.preventDefault();
      e.stopPropagation();
      done();
      return;
    }
    if (e.key !== 'Tab') return;
    e.preventDefault();
    e.stopPropagation();
    const controls = [...e.currentTarget.querySelectorAll<HTMLElement>('[role="spinbutton"], button:not(:disabled)')]
      .filter((el) => !el.closest('.stepper') || el.getAttribute('role') === 'spinbutton');
    const at = controls.indexOf(document.activeElement as HTMLElement);
    const next = (at + (e.shiftKey ? -1 : 1) + controls.length) % controls.length;
    controls[next]?.focus();
  };

  return (
    <div className="range-editor" onClick={(e) => e.stopPropagation()} onKeyDown={onKeyDown}>
      <div className="range-row">
        <span>Min</span>
        <Stepper label="Min" value={min} min={0} max={max ?? TOP} onChange={setMin} />
      </div>
      <div className="range-row">
        <span>Max</span>
        {unbounded ? <span className="range-unbounded">unbounded</span> : (
          <Stepper label="Max" value={max} min={min} max={TOP} onChange={setMax} />
        )}
      </div>
      <div className="range-row">
        <span>Unbounded</span>
        <button type="button" role="switch" aria-checked={unbounded} aria-label="Unbounded"
          className={`switch${unbounded ? ' is-on' : ''}`} onClick={() => setMax(unbounded ? min + 1 : null)}>
          <span className="switch-knob" />
        </button>
      </div>
      <div className="range-actions">
        <button type="button" className="btn" onClick={onCancel}>Cancel</button>
        <button type="button" className="btn btn-accent" onClick={done}>Done</button>
      </div>
    </div>
  );
}
