// The building blocks of settings sections: a titled section over a card of
// rows, each row a label and hint on the left and its control on the right,
// and the on-off switch. Other areas' sections use the same pieces.
import type { ReactNode } from 'react';

export function SettingsSection({ title, desc, children, id }: { title: string; desc?: string; children: ReactNode; id?: string }) {
  return (
    <section className="settings-section" aria-labelledby={id ? `${id}-title` : undefined}>
      <header className="settings-section-header">
        <h3 className="settings-section-title" id={id ? `${id}-title` : undefined}>
          {title}
        </h3>
        {desc && <p className="settings-section-desc">{desc}</p>}
      </header>
      <div className="settings-card">{children}</div>
    </section>
  );
}

export function SettingsRow({
  label,
  hint,
  control,
  children,
  labelFor,
}: {
  label: string;
  hint?: ReactNode;
  control?: ReactNode;
  children?: ReactNode;
  labelFor?: string;
}) {
  return (
    <div className="settings-row">
      <div className="settings-row-main">
        <div className="settings-row-text">
          {labelFor ? (
            <label className="settings-row-label" htmlFor={labelFor}>
              {label}
            </label>
          ) : (
            <span className="settings-row-label">{label}</span>
          )}
          {hint && <p className="settings-row-hint">{hint}</p>}
        </div>
        {control && <div className="settings-row-control">{control}</div>}
      </div>
      {children}
    </div>
  );
}

export function Switch({
  checked,
  onChange,
  label,
  disabled,
}: {
  checked: boolean;
  onChange(next: boolean): void;
  label: string;
  disabled?: boolean;
}) {
  return (
    <label className="switch">
      <input
        type="checkbox"
        role="switch"
        aria-label={label}
        checked={checked}
        aria-checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="switch-track" aria-hidden="true">
        <span className="switch-knob" />
      </span>
    </label>
  );
}
