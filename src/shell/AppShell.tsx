// The main window's layout: palette sidebar, toolbar over canvas, the open
// side panel and the activity bar, with a status bar along the bottom. It
// also owns what no single panel owns: window dragging by the top strip, the
// window-wide keys, native menu actions and following the system appearance.
import { useEffect, type MouseEvent, type ReactNode } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { onAppMenu } from '../platform/menuRelay';
import { startWindowDrag } from '../platform/window';
import { resolveThemeMode, setDocumentTheme, watchSystemAppearance } from '../theme/themeMode';
import { ActivityBar } from './ActivityBar';
import { CanvasPlaceholder } from './CanvasPlaceholder';
import { runMenuAction } from './menuActions';
import { PaletteSidebar } from './PaletteSidebar';
import { TestPanel } from '../panels/test/TestPanel';
import { InspectorPanel } from '../panels/inspector/InspectorPanel';
import { BreakdownPanel } from '../panels/breakdown/BreakdownPanel';
import { HelpPanel } from '../panels/help/HelpPanel';
import { CodePanel } from '../panels/code/CodePanel';
import { PatternRow } from '../toolbar/PatternRow';
import { PanelHost, type PanelContent } from './PanelHost';
import { useInterfaceStore } from '../state/store';
import { StatusBar } from './StatusBar';
import { handleWindowKey, startsWindowDrag } from './windowKeys';

export interface ShellSlots {
  patternRow?: ReactNode;
  canvas?: ReactNode;
  palette?: ReactNode;
  panels?: PanelContent;
  overlays?: ReactNode;
}

/** The panels that exist so far; the others show what they will hold. */
const builtPanels: PanelContent = {
  test: () => <TestPanel />,
  inspector: () => <InspectorPanel />,
  breakdown: () => <BreakdownPanel />,
  help: () => <HelpPanel />,
  code: () => <CodePanel />,
};

export function AppShell({ slots = {} }: { slots?: ShellSlots }) {
  const themeMode = useInterfaceStore((s) => s.themeMode);
  const validationError = useInterfaceStore((s) => s.validationError);

  useEffect(() => onAppMenu((id) => runMenuAction(id, useInterfaceStore.getState())), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      handleWindowKey(event, useInterfaceStore.getState());
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => {
    if (themeMode !== 'system') return;
    setDocumentTheme(resolveThemeMode('system'));
    return watchSystemAppearance(() => setDocumentTheme(resolveThemeMode('system')));
  }, [themeMode]);

  function onMouseDown(event: MouseEvent<HTMLDivElement>) {
    if (startsWindowDrag(event)) startWindowDrag();
  }

  return (
    <div className="app-root" onMouseDown={onMouseDown}>
      <div className="drag-region" data-drag-region aria-hidden="true" />
      <div className="app-body">
        <PaletteSidebar>{slots.palette}</PaletteSidebar>
        <div className="main-area">
          <header className="toolbar" aria-label={t('ui.shell.toolbar.label')} data-no-dnd>
            {slots.patternRow ?? <PatternRow />}
            {validationError !== null && (
              <div className="regex-error" role="alert">
                {validationError}
              </div>
            )}
          </header>
          <main className="canvas-area" aria-label={t('ui.shell.canvas.label')}>
            {slots.canvas ?? <CanvasPlaceholder />}
          </main>
        </div>
        <PanelHost content={{ ...builtPanels, ...slots.panels }} />
        <ActivityBar />
      </div>
      <StatusBar />
      {slots.overlays}
    </div>
  );
}
