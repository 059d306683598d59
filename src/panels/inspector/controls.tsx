// Small controls used across the inspector.
import type { KeyboardEvent } from 'react';

const clamp = (n: number, min: number, max: number) => Math.min(max, Math.max(min, n));

export function NumberStepper({ value, min, max, onChange, label }: {
  value: number; min: number; max: number; onChange: (value: number) => void; label: string;
}) {
  const set = (next: number) => {
    const v = clamp(next, min, max);
    if (v !== value) onChange(v);
  };
  function onKeyDown(event: KeyboardEvent) {
    const moves: Record<string, number> = { ArrowUp: value + 1, ArrowDown: value - 1, PageUp: value + 10, PageDown: value - 10, Home: min, End: max };
    if (!(event.key in moves)) return;
    event.preventDefault();
    set(moves[event.key]);
  }
  return (
    <div className="ins-stepper">
      <button type="button" tabIndex={-1} className="ins-step" aria-hidden="true" disabled={value <= min} onClick={() => set(value - 1)}>−</button>
      <span
        className="ins-step-value"
        role="spinbutton"
        tabIndex={0}
        aria-label={label}
        aria-valuemin={min}
        aria-valuemax={max}
        aria-valuenow={value}
        onKeyDown={onKeyDown}
      >
        {value}
      </span>
      <button type="button" tabIndex={-1} className="ins-step" aria-hidden="true" disabled={value >= max} onClick={() => set(value + 1)}>+</button>
    </div>
  );
}

export function ToggleSwitch({ checked, onChange, label }: { checked: boolean; onChange: (checked: boolean) => void; label: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className={`ins-switch${checked ? ' ins-switch-on' : ''}`}
      onClick={() => onChange(!checked)}
    >
      <span className="ins-switch-knob" />
    </button>
  );
}

export function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <label className="ins-row">
      <span className="ins-row-label">{label}</span>
      <span className="ins-row-control">{children}</span>
    </label>
  );
}

export const noAutocorrect = { autoComplete: 'off', autoCorrect: 'off', autoCapitalize: 'off', spellCheck: false } as const;
