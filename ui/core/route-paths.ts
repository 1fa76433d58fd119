// The UI's route paths and route marks, for every module that navigates or
// decides by path; it imports nothing, so that none of them needs the router.

declare module 'vue-router' {
  interface RouteMeta {
    public?: boolean;
  }
}

export const LOGIN_PATH = '/login';
export const HOME_PATH = '/';
