// The left sidebar: the palette of building blocks, with the switch between
// the full list and the compact icon column.
import type { ReactNode } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { SidebarIcon } from '../canvas/icons';
import { BlocksIcon } from './icons';
import { useInterfaceStore } from '../state/store';

export function PaletteSidebar({ children }: { children?: ReactNode }) {
  const mode = useInterfaceStore((s) => s.sidebarMode);
  const compact = mode === 'icon';
  const toggleTitle = t(compact ? 'ui.palette.expandSidebar' : 'ui.palette.collapseSidebar');
  return (
    <aside className={`palette-sidebar palette-sidebar-${mode}`} aria-label={t('ui.shell.palette.title')}>
      <div className="palette-header">
        {!compact && <BlocksIcon size={16} />}
        {!compact && <span className="palette-header-title">{t('ui.shell.palette.title')}</span>}
        <button
          type="button"
          className="palette-toggle"
          title={toggleTitle}
          aria-label={toggleTitle}
          onClick={() => useInterfaceStore.getState().setSidebarMode(compact ? 'palette' : 'icon')}
        >
          <SidebarIcon />
        </button>
      </div>
      {children}
    </aside>
  );
}
