import { useEffect, useState } from 'react';
import { attachmentClient } from '../../api';
import { noteCovers } from './noteCovers';

/** The 320 px copy of a note's first picture at the top of its card; nothing while there is none. */
export function NoteCover({ noteId, updatedAt }: { readonly noteId: string; readonly updatedAt: string }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    noteCovers()
      .coverOf(noteId, updatedAt)
      .then((id) => (id === null ? null : attachmentClient().objectUrl(id, 320)))
      .then(
        (found) => {
          if (live) setUrl(found);
        },
        () => {
          if (live) setUrl(null);
        },
      );
    return () => {
      live = false;
    };
  }, [noteId, updatedAt]);
  if (url === null) return null;
  return <img className="kov-note-card-cover" src={url} alt="" loading="lazy" decoding="async" draggable={false} />;
}
