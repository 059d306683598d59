// The node's context menu: drawn invisible first to be measured, then kept
// 8 px inside the window. Closes on Escape, on a press outside it and after
// every action except the range editor, which replaces its sections.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { generateNode } from '../../model/generator';
import { findNode } from '../../model/tree';
import type { RegexNode } from '../../model/types';
import { useInterfaceStore } from '../../state/store';
import { nodeTypeName } from '../nodeInfo';
import { buildNodeMenu, runMenuAction, type MenuItem } from './nodeMenu';
import { RangeEditor } from './RangeEditor';

export function placeWithin(x: number, y: number, w: number, h: number, winW: number, winH: number): { left: number; top: number } {
  const left = Math.max(8, Math.min(x, winW - w - 8));
  const top = Math.max(8, Math.min(y, winH - h - 8));
  return { left, top };
}

function nodeText(node: RegexNode): string {
  try {
    return generateNode(node, 'javascript');
  } catch {
    return '';
  }
}

function Item({ item, node, onRange }: { item: MenuItem; node: RegexNode; onRange(): void }) {
  const [open, setOpen] = useState(false);
  if (item.label === '-') return <div className="menu-separator" role="separator" />;
  const act = () => {
    if (item.disabled || item.submenu || !item.action) return;
    const state = useInterfaceStore.getState();
    if (!runMenuAction(item.action, node, state)) {
      onRange();
      return;
    }
    state.closeContextMenu();
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      act();
    }
  };
  return (
    <div
      className={`menu-item${item.danger ? ' is-danger' : ''}${item.disabled ? ' is-disabled' : ''}${item.submenu ? ' has-submenu' : ''}`}
      role="menuitem"
      tabIndex={item.disabled ? undefined : -1}
      aria-disabled={item.disabled || undefined}
      aria-haspopup={item.submenu ? 'menu' : undefined}
      onClick={act}
      onKeyDown={onKey}
      onPointerEnter={() => item.submenu && setOpen(true)}
      onPointerLeave={() => item.submenu && setOpen(false)}
    >
      <span className="menu-item-label">{item.label}</span>
      {item.hint && <span className="menu-item-hint">{item.hint}</span>}
      {item.shortcut && <span className="menu-item-shortcut">{item.shortcut}</span>}
      {item.submenu && <span className="menu-item-arrow">›</span>}
      {item.submenu && open && (
        <div className="context-menu context-submenu" role="menu">
          {item.submenu.map((sub, i) => (
            <Item key={`${sub.id}-${i}`} item={sub} node={node} onRange={onRange} />
          ))}
        </div>
      )}
    </div>
  );
}

export function NodeContextMenu() {
  const menu = useInterfaceStore((s) => s.contextMenu);
  const body = useInterfaceStore((s) => s.regex.body);
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const node = menu ? findNode(body, menu.nodeId)?.node ?? null : null;
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const [ranging, setRanging] = useState(false);

  useLayoutEffect(() => {
    setPos(null);
    setRanging(false);
  }, [menu?.nodeId, menu?.x, menu?.y]);

  useLayoutEffect(() => {
    if (!menu || !ref.current || pos) return;
    const r = ref.current.getBoundingClientRect();
    setPos(placeWithin(menu.x, menu.y, r.width, r.height, window.innerWidth, window.innerHeight));
  }, [menu, pos, ranging]);

  useEffect(() => {
    if (!menu) return;
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape') useInterfaceStore.getState().closeContextMenu();
    };
    const onDown = (e: PointerEvent) => {
      if (ref.current && e.target instanceof Node && ref.current.contains(e.target)) return;
      useInterfaceStore.getState().closeContextMenu();
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onDown, true);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onDown, true);
    };
  }, [menu]);

  if (!menu || !node) return null;
  const sections = buildNodeMenu(node, flavor);
  const style = pos
    ? { left: pos.left, top: pos.top }
    : { left: menu.x, top: menu.y, visibility: 'hidden' as const };

  return (
    <div ref={ref} className="context-menu node-context-menu" role="menu" aria-label={nodeTypeName(node)} style={style}
      data-no-dnd onContextMenu={(e) => e.preventDefault()}>
      <div className="menu-header">
        <span className="menu-header-type">{nodeTypeName(node)}</span>
        <code className="menu-header-text">{nodeText(node)}</code>
      </div>
      {ranging ? (
        <RangeEditor node={node} onCancel={() => setRanging(false)} onDone={() => useInterfaceStore.getState().closeContextMenu()} />
      ) : (
        sections.map((section) => (
          <div key={section.key} className="menu-section" data-section={section.key}>
            {section.separator && <div className="menu-separator" role="separator" />}
            {section.items.map((item) => (
              <Item key={item.id} item={item} node={node} onRange={() => setRanging(true)} />
            ))}
          </div>
        ))
      )}
    </div>
  );
}
