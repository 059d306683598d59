// The vertical strip of panel tabs on the right edge, with the theme and
// settings buttons at its foot. Only the active tab is in the tab order; the
// arrow keys move between tabs.
import { useRef, type KeyboardEvent } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { useDocumentTheme } from '../theme/useDocumentTheme';
import { GearIcon, MoonIcon, SunIcon, panelIcons } from './icons';
import { panelIds } from './panels';
import { shortcutLabel } from './platform';
import { useInterfaceStore } from '../state/store';

export function ActivityBar() {
  const activePanel = useInterfaceStore((s) => s.activePanel);
  const setActivePanel = useInterfaceStore((s) => s.setActivePanel);
  const setThemeMode = useInterfaceStore((s) => s.setThemeMode);
  const toggleRightOverlay = useInterfaceStore((s) => s.toggleRightOverlay);
  const settingsOpen = useInterfaceStore((s) => s.rightOverlay === 'settings');
  const nodeSelected = useInterfaceStore((s) => s.selectedId !== null || s.selectedIds.length > 0);
  const theme = useDocumentTheme();
  const tabs = useRef<(HTMLButtonElement | null)[]>([]);

  const focusable = activePanel ? panelIds.indexOf(activePanel) : 0;

  function onKeyDown(event: KeyboardEvent<HTMLDivElement>) {
    const current = tabs.current.findIndex((el) => el === document.activeElement);
    if (current < 0) return;
    const last = panelIds.length - 1;
    let next: number;
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowRight':
        next = current === last ? 0 : current + 1;
        break;
      case 'ArrowUp':
      case 'ArrowLeft':
        next = current === 0 ? last : current - 1;
        break;
      case 'Home':
        next = 0;
        break;
      case 'End':
        next = last;
        break;
      default:
        return;
    }
    event.preventDefault();
    tabs.current[next]?.focus();
  }

  const themeLabel = theme === 'dark' ? t('ui.activity.themeToLight') : t('ui.activity.themeToDark');

  return (
    <nav className="activity-bar" aria-label={t('ui.activity.barLabel')}>
      <div className="activity-tabs" role="tablist" aria-orientation="vertical" aria-label={t('ui.activity.barLabel')} onKeyDown={onKeyDown}>
        {panelIds.map((id, i) => {
          const name = t(`ui.activity.${id}`);
          const Glyph = panelIcons[id];
          const selected = activePanel === id;
          return (
            <button
              key={id}
              ref={(el) => {
                tabs.current[i] = el;
              }}
              type="button"
              role="tab"
              className="activity-button"
              aria-selected={selected}
              aria-controls={selected ? 'side-panel' : undefined}
              aria-label={name}
              title={`${name} \u00a0${shortcutLabel(String(i + 1))}`}
              tabIndex={i === focusable ? 0 : -1}
              onClick={() => setActivePanel(id)}
            >
              <Glyph />
              {id === 'inspector' && nodeSelected && <span className="activity-dot" data-node-selected aria-hidden="true" />}
            </button>
          );
        })}
      </div>
      <div className="activity-spacer" />
      <button
        type="button"
        className="activity-button"
        aria-label={themeLabel}
        title={themeLabel}
        onClick={() => setThemeMode(theme === 'dark' ? 'light' : 'dark')}
      >
        {theme === 'dark' ? <MoonIcon /> : <SunIcon />}
      </button>
      <button
        type="button"
        className="activity-button"
        aria-label={t('ui.activity.settings')}
        aria-pressed={settingsOpen}
        title={`${t('ui.activity.settings')} \u00a0${shortcutLabel(',')}`}
        onClick={() => toggleRightOverlay('settings')}
      >
        <GearIcon />
      </button>
    </nav>
  );
}
