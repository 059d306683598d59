// The side panels the frame knows: their order in the activity bar and on the
// Ctrl+1…8 keys, and their message keys. Widths and their limits belong to
// the store's ui slice.
import { PANEL_IDS, type PanelId } from '../state/slices/ui';

export type { PanelId } from '../state/slices/ui';

export const panelIds: readonly PanelId[] = PANEL_IDS;

export const panelTitleKey: Record<PanelId, string> = {
  ai: 'ui.ai.title',
  inspector: 'ui.panel.inspector.title',
  breakdown: 'ui.panel.breakdown.title',
  test: 'ui.panel.test.title',
  code: 'ui.panel.code.title',
  library: 'ui.panel.library.title',
  help: 'ui.panel.help.title',
  grep: 'ui.panel.grep.title',
};
