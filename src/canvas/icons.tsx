// Line icons of the canvas toolbar and the palette, drawn in currentColor.
import type { ReactNode } from 'react';

function Icon({ size = 15, children }: { size?: number; children: ReactNode }) {
  return (
    <svg width={size} height={size} viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth={1.5}
      strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      {children}
    </svg>
  );
}

export const UndoIcon = () => (
  <Icon><path d="M5.5 3.5 2.5 6.5l3 3" /><path d="M2.5 6.5h7a4 4 0 0 1 0 8h-2" /></Icon>
);
export const RedoIcon = () => (
  <Icon><path d="m10.5 3.5 3 3-3 3" /><path d="M13.5 6.5h-7a4 4 0 0 0 0 8h2" /></Icon>
);
export const ZoomInIcon = () => (
  <Icon><circle cx="7" cy="7" r="4.5" /><path d="m10.5 10.5 3 3M5 7h4M7 5v4" /></Icon>
);
export const ZoomOutIcon = () => (
  <Icon><circle cx="7" cy="7" r="4.5" /><path d="m10.5 10.5 3 3M5 7h4" /></Icon>
);
export const ExportIcon = () => (
  <Icon><path d="M8 2.5v8M5 5.5l3-3 3 3" /><path d="M3 9.5v3a1 1 0 0 0 1 1h8a1 1 0 0 0 1-1v-3" /></Icon>
);
export const ClearIcon = () => (
  <Icon><path d="M3 4.5h10M6.5 4.5v-2h3v2M4.5 4.5l.7 8.6a1 1 0 0 0 1 .9h3.6a1 1 0 0 0 1-.9l.7-8.6" /></Icon>
);
export const ChevronIcon = ({ open }: { open: boolean }) => (
  <Icon size={12}><path d={open ? 'm4 6 4 4 4-4' : 'm6 4 4 4-4 4'} /></Icon>
);
export const SidebarIcon = () => (
  <Icon><rect x="2" y="3" width="12" height="10" rx="2" /><path d="M6 3v10" /></Icon>
);
export const FolderIcon = () => (
  <Icon><path d="M2 4.5a1 1 0 0 1 1-1h3l1.5 1.5H13a1 1 0 0 1 1 1V12a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1z" /></Icon>
);
