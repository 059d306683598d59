// The frame around the open side panel: header with title and close button,
// a resize handle on its left edge, and the panel's body. Panels plug their
// content in through `panelContent`; until one does, a placeholder says what
// the panel will hold.
import { useEffect, useRef, type PointerEvent, type ReactNode } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { passFocus } from './focus';
import { panelIcons } from './icons';
import { panelTitleKey, type PanelId } from './panels';
import { useInterfaceStore } from '../state/store';

export type PanelContent = Partial<Record<PanelId, () => ReactNode>>;

function PanelPlaceholder({ panel }: { panel: PanelId }) {
  const Glyph = panelIcons[panel];
  return (
    <div className="panel-placeholder" data-panel-placeholder={panel}>
      <div className="panel-placeholder-icon">
        <Glyph size={26} />
      </div>
      <h3 className="panel-placeholder-title">{t(panelTitleKey[panel])}</h3>
      <p className="panel-placeholder-hint">{t(`ui.shell.panelHint.${panel}`)}</p>
      <span className="panel-placeholder-badge">{t('ui.shell.comingSoon')}</span>
    </div>
  );
}

export function PanelHost({ content = {}, subtitles = {} }: { content?: PanelContent; subtitles?: Partial<Record<PanelId, string>> }) {
  const panel = useInterfaceStore((s) => s.activePanel);
  const width = useInterfaceStore((s) => (s.activePanel ? s.panelWidths[s.activePanel] : 0));
  const setActivePanel = useInterfaceStore((s) => s.setActivePanel);
  const setPanelWidth = useInterfaceStore((s) => s.setPanelWidth);
  const togglePanelMaxWidth = useInterfaceStore((s) => s.togglePanelMaxWidth);
  const drag = useRef<{ x: number; width: number } | null>(null);

  // A panel that closes, or gives way to another, goes with the focus it
  // held: the focus goes to its tab in the activity bar, from which the keys
  // can open it again, whether the close button, the panel's key or the View
  // menu closed it. The store tells before the panel leaves the page.
  useEffect(
    () =>
      useInterfaceStore.subscribe((state, previous) => {
        if (previous.activePanel === null || state.activePanel === previous.activePanel) return;
        passFocus(document.getElementById('side-panel'), document.querySelector('[role="tab"][aria-controls="side-panel"]'));
      }),
    [],
  );

  if (!panel) return null;

  function onPointerDown(event: PointerEvent<HTMLDivElement>) {
    if (event.button !== 0) return;
    drag.current = { x: event.clientX, width };
    event.currentTarget.setPointerCapture?.(event.pointerId);
    event.preventDefault();
  }
  function onPointerMove(event: PointerEvent<HTMLDivElement>) {
    if (!drag.current || !panel) return;
    setPanelWidth(panel, drag.current.width + (drag.current.x - event.clientX));
  }
  function onPointerUp() {
    drag.current = null;
  }

  const title = t(panelTitleKey[panel]);
  const body = content[panel];

  return (
    <aside id="side-panel" className="panel-frame" style={{ width }} aria-label={title} data-panel={panel}>
      <div
        className="panel-resize"
        role="separator"
        aria-orientation="vertical"
        aria-label={t('ui.panel.resize')}
        title={t('ui.panel.resize')}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onDoubleClick={() => togglePanelMaxWidth(panel)}
      />
      <div className="panel-header">
        <h2 className="panel-title">{title}</h2>
        {subtitles[panel] && <p className="panel-subtitle" data-panel-subtitle>{subtitles[panel]}</p>}
        <button
          type="button"
          className="panel-close"
          aria-label={t('ui.panel.close')}
          title={t('ui.panel.close')}
          onClick={() => setActivePanel(null)}
        >
          ✕
        </button>
      </div>
      <div className="panel-body">{body ? body() : <PanelPlaceholder panel={panel} />}</div>
    </aside>
  );
}
