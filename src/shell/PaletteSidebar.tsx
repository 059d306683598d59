// The left sidebar that will list the canvas's building blocks.
import type { ReactNode } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { BlocksIcon } from './icons';
import { useInterfaceStore } from '../state/store';

export function PaletteSidebar({ children }: { children?: ReactNode }) {
  const mode = useInterfaceStore((s) => s.sidebarMode);
  return (
    <aside className={`palette-sidebar palette-sidebar-${mode}`} aria-label={t('ui.shell.palette.title')}>
      <div className="palette-header">
        <BlocksIcon size={16} />
        {mode === 'palette' && <span>{t('ui.shell.palette.title')}</span>}
      </div>
      {children ??
        (mode === 'palette' && (
          <div className="palette-empty">
            <p>{t('ui.shell.palette.hint')}</p>
            <span className="panel-placeholder-badge">{t('ui.shell.comingSoon')}</span>
          </div>
        ))}
    </aside>
  );
}
