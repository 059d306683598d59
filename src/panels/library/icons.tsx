// Line icons of the library and assistant panels, drawn in the text colour.
import type { ReactNode } from 'react';

function Icon({ children, size = 14 }: { children: ReactNode; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8}
      strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      {children}
    </svg>
  );
}

export const SearchIcon = () => <Icon><circle cx="11" cy="11" r="6.5" /><path d="M20 20l-4.2-4.2" /></Icon>;
export const CloseIcon = ({ size }: { size?: number }) => <Icon size={size}><path d="M6 6l12 12M18 6L6 18" /></Icon>;
export const ChevronIcon = ({ open }: { open: boolean }) => (
  <Icon size={12}><path d={open ? 'M6 9l6 6 6-6' : 'M9 6l6 6-6 6'} /></Icon>
);
export const FolderIcon = () => <Icon><path d="M3.5 7.5a2 2 0 012-2h4l2 2h7a2 2 0 012 2v7.5a2 2 0 01-2 2h-13a2 2 0 01-2-2z" /></Icon>;
export const FolderPlusIcon = () => (
  <Icon><path d="M3.5 7.5a2 2 0 012-2h4l2 2h7a2 2 0 012 2v7.5a2 2 0 01-2 2h-13a2 2 0 01-2-2z" /><path d="M12 11v5M9.5 13.5h5" /></Icon>
);
export const TrayIcon = () => <Icon><path d="M4 13l2.5-7h11L20 13v5a1.5 1.5 0 01-1.5 1.5h-13A1.5 1.5 0 014 18z" /><path d="M4 13h4.5l1 2h5l1-2H20" /></Icon>;
export const PencilIcon = () => <Icon><path d="M15.5 5.5l3 3L8 19H5v-3z" /><path d="M13.5 7.5l3 3" /></Icon>;
export const TrashIcon = () => <Icon><path d="M5 7h14M10 7V5h4v2M7 7l1 12h8l1-12" /></Icon>;
export const PlusIcon = () => <Icon size={12}><path d="M12 6v12M6 12h12" /></Icon>;
export const SaveIcon = () => <Icon><path d="M12 4v10M8 10l4 4 4-4" /><path d="M5 17v2h14v-2" /></Icon>;
export const MicIcon = () => <Icon size={16}><rect x="9" y="3.5" width="6" height="11" rx="3" /><path d="M6 11a6 6 0 0012 0M12 17v3.5" /></Icon>;
export const StopIcon = () => <Icon size={16}><rect x="7" y="7" width="10" height="10" rx="2" /></Icon>;
export const SendIcon = () => <Icon size={14}><path d="M4 12l16-8-6 16-2.5-6.5z" /></Icon>;
