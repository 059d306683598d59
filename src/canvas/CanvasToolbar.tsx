// The strip above the canvas: history, zoom, the engine in use, the SVG view,
// the layout switch, export and clear.
import { useCallback, useEffect, useRef } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { passFocus } from '../shell/focus';
import { useInterfaceStore } from '../state/store';
import { EnginePill } from '../toolbar/EnginePill';
import { ZOOM_STEPS, type ZoomOp } from './canvasActions';
import { exportPng, exportSvg } from './export/exportDiagram';
import { ClearIcon, ExportIcon, RedoIcon, UndoIcon, ZoomInIcon, ZoomOutIcon } from './icons';
import { canvasElement } from './nodeElements';

interface Props {
  zoom: number;
  onZoom(op: ZoomOp): void;
  svgOn: boolean;
  onToggleSvg(): void;
  exportOpen: boolean;
  setExportOpen(open: boolean): void;
  onClear(): void;
}

export function CanvasToolbar({ zoom, onZoom, svgOn, onToggleSvg, exportOpen, setExportOpen, onClear }: Props) {
  const canUndo = useInterfaceStore((s) => s.canUndo);
  const canRedo = useInterfaceStore((s) => s.canRedo);
  const empty = useInterfaceStore((s) => s.regex.body.length === 0);
  const layout = useInterfaceStore((s) => s.canvasLayout);
  const exportButton = useRef<HTMLButtonElement>(null);
  const exportPopup = useRef<HTMLDivElement>(null);

  // A popup that closes with the focus in it gives the focus back to the
  // button that opened it.
  const closeExport = useCallback(() => {
    passFocus(exportPopup.current, exportButton.current);
    setExportOpen(false);
  }, [setExportOpen]);

  useEffect(() => {
    if (!exportOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') closeExport();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [exportOpen, closeExport]);

  const store = useInterfaceStore.getState;
  const wrap = layout === 'wrap';

  return (
    <div className="canvas-toolbar" role="toolbar" aria-label={t('ui.canvas.toolbar')}>
      <div className="canvas-toolbar-group">
        <button type="button" className="canvas-tool" title={t('ui.canvas.undo')} aria-label={t('ui.canvas.undo')}
          disabled={!canUndo} onClick={() => store().performUndo()}>
          <UndoIcon />
        </button>
        <button type="button" className="canvas-tool" title={t('ui.canvas.redo')} aria-label={t('ui.canvas.redo')}
          disabled={!canRedo} onClick={() => store().performRedo()}>
          <RedoIcon />
        </button>
        <span className="canvas-toolbar-sep" />
        <button type="button" className="canvas-tool" title={t('ui.canvas.zoomOut')} aria-label={t('ui.canvas.zoomOut')}
          disabled={zoom === 0} onClick={() => onZoom('out')}>
          <ZoomOutIcon />
        </button>
        <span className="canvas-zoom-label" data-zoom-label>{Math.round(ZOOM_STEPS[zoom] * 100)}%</span>
        <button type="button" className="canvas-tool" title={t('ui.canvas.zoomIn')} aria-label={t('ui.canvas.zoomIn')}
          disabled={zoom === ZOOM_STEPS.length - 1} onClick={() => onZoom('in')}>
          <ZoomInIcon />
        </button>
      </div>
      <div className="canvas-toolbar-centre">
        <EnginePill />
      </div>
      <div className="canvas-toolbar-group">
        <button type="button" className={`canvas-tool canvas-tool-text${svgOn ? ' is-on' : ''}`}
          title={t(svgOn ? 'ui.canvas.showInteractive' : 'ui.canvas.showSvg')} aria-pressed={svgOn}
          disabled={empty} onClick={onToggleSvg}>
          SVG
        </button>
        <button type="button" className="canvas-tool canvas-tool-text"
          title={t(wrap ? 'ui.canvas.singleLine' : 'ui.canvas.wrapLines')}
          aria-label={t(wrap ? 'ui.canvas.singleLineSwitch' : 'ui.canvas.wrapSwitch')}
          onClick={() => store().setCanvasLayout(wrap ? 'scroll' : 'wrap')}>
          {wrap ? '━' : '⏎'}
        </button>
        <span className="canvas-toolbar-sep" />
        <div className="canvas-export">
          <button ref={exportButton} type="button" className="canvas-tool" title={t('ui.canvas.export')} aria-label={t('ui.canvas.export')}
            aria-haspopup="menu" aria-expanded={exportOpen} disabled={empty}
            onClick={(e) => {
              e.stopPropagation();
              setExportOpen(!exportOpen);
            }}>
            <ExportIcon />
          </button>
          {/* The menu bar's export items press these even while the popup is closed. */}
          <div ref={exportPopup} className={`canvas-export-popup${exportOpen ? ' is-open' : ''}`} role="menu" hidden={!exportOpen}>
            <button type="button" role="menuitem" data-export-png onClick={() => {
              closeExport();
              void exportPng();
            }}>
              {t('ui.canvas.exportPng')}
            </button>
            <button type="button" role="menuitem" data-export-svg onClick={() => {
              closeExport();
              void exportSvg();
            }}>
              {t('ui.canvas.exportSvg')}
            </button>
          </div>
        </div>
        <button type="button" className="canvas-tool canvas-tool-danger" title={t('ui.canvas.clearTitle')}
          aria-label={t('ui.canvas.clearTitle')} disabled={empty}
          onClick={(e) => {
            if (!store().regex.body.length) return;
            // The button is disabled once the canvas is empty: the focus goes
            // to the canvas, which is where the next pattern is built.
            passFocus(e.currentTarget, canvasElement());
            onClear();
          }}>
          <ClearIcon />
        </button>
      </div>
    </div>
  );
}
