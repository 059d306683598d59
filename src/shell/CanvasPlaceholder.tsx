// The empty canvas: a start and an end marker joined by a rail, with a hint.
// The railroad canvas replaces it.
import { lookupMessage as t } from '../i18n/catalog';
import { EnginePill } from '../toolbar/EnginePill';

export function CanvasPlaceholder() {
  return (
    <div className="canvas-empty">
      <EnginePill />
      <svg className="canvas-empty-rail" viewBox="0 0 420 60" aria-hidden="true">
        <circle cx="14" cy="30" r="7" className="rail-marker" />
        <line x1="21" y1="30" x2="150" y2="30" className="rail-line" />
        <rect x="150" y="12" width="120" height="36" rx="9" className="rail-slot" />
        <line x1="270" y1="30" x2="399" y2="30" className="rail-line" />
        <circle cx="406" cy="30" r="7" className="rail-marker" />
      </svg>
      <h2 className="canvas-empty-title">{t('ui.shell.canvas.emptyTitle')}</h2>
      <p className="canvas-empty-hint">{t('ui.shell.canvas.emptyHint')}</p>
    </div>
  );
}
