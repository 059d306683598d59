// The main window's layout: palette sidebar, toolbar over canvas, the open
// side panel and the activity bar, with a status bar along the bottom. It
// also owns what no single panel owns: window dragging by the top strip, the
// window-wide keys, native menu actions and following the system appearance.
import { useEffect, type MouseEvent, type ReactNode } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { onAppMenu } from '../platform/menuRelay';
import { registerBringForward, setWindowTheme, startWindowDrag } from '../platform/window';
import { storeEffects } from '../state/effects';
import { resolveThemeMode, watchSystemAppearance } from '../theme/themeMode';
import { useDocumentTheme } from '../theme/useDocumentTheme';
import { AboutBox } from '../about/AboutBox';
import { AiSettingsSection } from '../panels/ai/AiSettingsSection';
import { DictationSettingsSection } from '../dictation/DictationSettingsSection';
import { ImportExportSection } from '../panels/library/ImportExportSection';
import { SettingsOverlay, type SettingsSections } from '../settings/SettingsOverlay';
import { ActivityBar } from './ActivityBar';
import { CanvasDndProvider } from '../canvas/dnd/CanvasDndProvider';
import { InlineEditor } from '../canvas/inline/InlineEditor';
import { NodeContextMenu } from '../canvas/menu/NodeContextMenu';
import { RailroadCanvas } from '../canvas/RailroadCanvas';
import { Palette } from '../palette/Palette';
import { runMenuAction } from './menuActions';
import { PaletteSidebar } from './PaletteSidebar';
import { TestPanel } from '../panels/test/TestPanel';
import { AiConsentDialog } from '../panels/ai/AiConsentDialog';
import { AiPanel } from '../panels/ai/AiPanel';
import { aiSubtitle } from '../panels/ai/subtitle';
import { LibraryPanel } from '../panels/library/LibraryPanel';
import { useDeepLinks, useEditorSync } from '../panels/library/useDeepLinks';
import { InspectorPanel } from '../panels/inspector/InspectorPanel';
import { BreakdownPanel } from '../panels/breakdown/BreakdownPanel';
import { HelpPanel } from '../panels/help/HelpPanel';
import { CodePanel } from '../panels/code/CodePanel';
import { GrepPanel } from '../panels/grep/GrepPanel';
import { PatternRow } from '../toolbar/PatternRow';
import { PanelHost, type PanelContent } from './PanelHost';
import { useInterfaceStore } from '../state/store';
import { StatusBar } from './StatusBar';
import { handleWindowKey, keepUndoInItsField, startsWindowDrag } from './windowKeys';

export interface ShellSlots {
  patternRow?: ReactNode;
  canvas?: ReactNode;
  palette?: ReactNode;
  panels?: PanelContent;
  overlays?: ReactNode;
  /** Settings sections owned by other areas (dictation, AI, library import and export). */
  settings?: SettingsSections;
}

/** The panels that exist so far; the others show what they will hold. */
const builtPanels: PanelContent = {
  test: () => <TestPanel />,
  ai: () => <AiPanel />,
  library: () => <LibraryPanel />,
  inspector: () => <InspectorPanel />,
  breakdown: () => <BreakdownPanel />,
  help: () => <HelpPanel />,
  code: () => <CodePanel />,
  grep: () => <GrepPanel />,
};

/**
 * Deep links in, pattern changes out to the editor. A component of its own:
 * the editor bridge reads the pattern, and in the shell every edit of the
 * pattern would draw the whole window again.
 */
function LinkBridge() {
  useDeepLinks();
  useEditorSync();
  return null;
}

export function AppShell({ slots = {} }: { slots?: ShellSlots }) {
  const themeMode = useInterfaceStore((s) => s.themeMode);
  const validationError = useInterfaceStore((s) => s.validationError);
  const aiSub = useInterfaceStore((s) => aiSubtitle(s.aiProvider, s.providerSettings[s.aiProvider]));

  useEffect(() => onAppMenu((id) => runMenuAction(id, useInterfaceStore.getState())), []);
  useEffect(() => registerBringForward(), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      handleWindowKey(event, useInterfaceStore.getState());
    };
    window.addEventListener('keydown', onKey);
    const stopGuard = keepUndoInItsField();
    return () => {
      window.removeEventListener('keydown', onKey);
      stopGuard();
    };
  }, []);

  // While the mode follows the system, a system switch re-applies the active
  // palette in the new mode (a one-mode palette keeps its own).
  useEffect(() => {
    if (themeMode !== 'system') return;
    const reapply = () => storeEffects.applyPalette?.(useInterfaceStore.getState().themeName, resolveThemeMode('system'));
    reapply();
    return watchSystemAppearance(reapply);
  }, [themeMode]);

  // The title bar and the native menus take the look the page shows. While
  // the mode follows the system they are left to the desktop: the page reads
  // the system's mode from the same setting, and would otherwise read back
  // its own choice.
  const shownTheme = useDocumentTheme();
  useEffect(() => setWindowTheme(themeMode === 'system' ? null : shownTheme), [themeMode, shownTheme]);

  function onMouseDown(event: MouseEvent<HTMLDivElement>) {
    if (startsWindowDrag(event)) startWindowDrag();
  }

  return (
    <div className="app-root" onMouseDown={onMouseDown}>
      <LinkBridge />
      <div className="drag-region" data-drag-region aria-hidden="true" />
      <CanvasDndProvider>
      <div className="app-body">
        <PaletteSidebar>{slots.palette ?? <Palette />}</PaletteSidebar>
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
            {slots.canvas ?? <RailroadCanvas />}
          </main>
        </div>
        <PanelHost content={{ ...builtPanels, ...slots.panels }} subtitles={{ ai: aiSub }} />
        <ActivityBar />
      </div>
      </CanvasDndProvider>
      <StatusBar />
      <AboutBox />
      <SettingsOverlay sections={{ dictation: <DictationSettingsSection />, ai: <AiSettingsSection />, importExport: <ImportExportSection />, ...slots.settings }} />
      <AiConsentDialog />
      {slots.overlays}
      <NodeContextMenu />
      <InlineEditor />
    </div>
  );
}
